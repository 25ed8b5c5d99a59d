#pragma once

#ifdef _WIN32
#include <windows.h>
// The library's header declares Windows types of its own, and hides the system's header from every later
// include, unless the system's header comes first.
#endif
#include <FreeImage.h>

#include "platform/entry_point_binding.h"

namespace korvalen::render {

// The image library functions the binding cannot do without: a library that lacks any of them is refused
// as a whole. The rows after FreeImage_GetDotsPerMeterY restrict the formats, read sizes before pixels and
// hand the pixels to cairo.
#define KORVALEN_FREE_IMAGE_ENTRY_POINTS(X) \
  X(FreeImage_Unload)                       \
  X(FreeImage_GetFileType)                  \
  X(FreeImage_GetFileTypeU)                 \
  X(FreeImage_GetFIFFromFilename)           \
  X(FreeImage_GetFIFFromFilenameU)          \
  X(FreeImage_FIFSupportsReading)           \
  X(FreeImage_Load)                         \
  X(FreeImage_LoadU)                        \
  X(FreeImage_GetWidth)                     \
  X(FreeImage_GetHeight)                    \
  X(FreeImage_OpenMemory)                   \
  X(FreeImage_CloseMemory)                  \
  X(FreeImage_LoadFromMemory)               \
  X(FreeImage_GetFileTypeFromMemory)        \
  X(FreeImage_Clone)                        \
  X(FreeImage_SaveToMemory)                 \
  X(FreeImage_AcquireMemory)                \
  X(FreeImage_CloseMultiBitmap)             \
  X(FreeImage_GetPageCount)                 \
  X(FreeImage_LockPage)                     \
  X(FreeImage_UnlockPage)                   \
  X(FreeImage_OpenMultiBitmap)              \
  X(FreeImage_OpenMultiBitmapFromHandle)    \
  X(FreeImage_ConvertToGreyscale)           \
  X(FreeImage_Rotate)                       \
  X(FreeImage_LoadMultiBitmapFromMemory)    \
  X(FreeImage_GetDotsPerMeterX)             \
  X(FreeImage_GetDotsPerMeterY)             \
  X(FreeImage_GetFIFCount)                  \
  X(FreeImage_SetPluginEnabled)             \
  X(FreeImage_FIFSupportsNoPixels)          \
  X(FreeImage_GetImageType)                 \
  X(FreeImage_GetBPP)                       \
  X(FreeImage_GetScanLine)                  \
  X(FreeImage_GetPalette)                   \
  X(FreeImage_IsTransparent)                \
  X(FreeImage_ConvertTo32Bits)              \
  X(FreeImage_ConvertToStandardType)

inline constexpr char kFreeImageLibraryName[] = "img.dll";
using FreeImageBinding = platform::EntryPointBinding<kFreeImageLibraryName>;

// The library's functions with the signatures of its header; all on their stand-ins until loaded.
struct FreeImageEntryPoints {
#define KORVALEN_FREE_IMAGE_ENTRY_POINT(name) \
  decltype(&::name) name = &FreeImageBinding::NotLoaded<decltype(&::name)>::Call;
  KORVALEN_FREE_IMAGE_ENTRY_POINTS(KORVALEN_FREE_IMAGE_ENTRY_POINT)
#undef KORVALEN_FREE_IMAGE_ENTRY_POINT
};

}  // namespace korvalen::render
