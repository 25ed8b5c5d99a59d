#pragma once

#include <memory>

#include "render/image/free_image_entry_points.h"

namespace korvalen::render {

// Unloads an image through the entry points it was made with. The library is loaded at run time, so the
// deleter carries them instead of naming the function (see common/unique_handle.h for linked libraries).
struct FreeImageUnload {
  const FreeImageEntryPoints* api = nullptr;
  void operator()(FIBITMAP* image) const { api->FreeImage_Unload(image); }
};

// The sole owner of an image of the library.
using FreeImagePtr = std::unique_ptr<FIBITMAP, FreeImageUnload>;

inline FreeImagePtr OwnImage(const FreeImageEntryPoints& api, FIBITMAP* image) {
  return FreeImagePtr(image, FreeImageUnload{&api});
}

}  // namespace korvalen::render
