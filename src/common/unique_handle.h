#pragma once

#include <memory>

namespace korvalen {

// Releases a handle of a C library with that library's own function, e.g. CDeleter<cairo_destroy>. The
// function may take the handle's type or a void pointer (g_free, g_object_unref).
template <auto Release>
struct CDeleter {
  template <typename T>
  void operator()(T* handle) const {
    Release(handle);
  }
};

// The sole owner of a handle of a C library: `Release` runs on it on every way out. Each library's aliases
// live beside the code that uses the library (printer/cairo/cairo_handles.h,
// platform/linux/linux_glib_handles.h...).
template <typename T, auto Release>
using UniqueHandle = std::unique_ptr<T, CDeleter<Release>>;

}  // namespace korvalen
