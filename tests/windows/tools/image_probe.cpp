// Reads images through the image library binding of the Windows build and the program's img.lib, as the
// print job does, so that the Linux suite can hand it files that ImageMagick made and check what the Windows
// program would print:
//
//   korvalen-image-probe.exe readers        the numbers of the formats the binding reads, on one line,
//                                           after the number of formats the library knows
//   korvalen-image-probe.exe image <file>   "image <width> <height> <dpi x> <dpi y>" for an image read
//                                           whole, "unreadable" for one the binding does not read
//   korvalen-image-probe.exe pages <file>   "pages <count>", then "page <width> <height>" for each page
//                                           decoded; "unreadable" as above
//
// An image the binding refuses prints its message on standard error and ends with 1.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/windows/windows_wide_text.h"
#include "probe_main.h"
#include "render/image/free_image_library.h"
#include "render/image/free_object.h"

namespace {

using korvalen::render::FreeImageLibrary;
using korvalen::render::TFreeBitmap;
using korvalen::render::TFreeMultiBitmap;

int Readers(FreeImageLibrary& library) {
  library.EnsureLoaded();
  const int count = library.Api().FreeImage_GetFIFCount();
  std::printf("%d", count);
  for (int format = 0; format < count; ++format) {
    if (library.CanRead(static_cast<FREE_IMAGE_FORMAT>(format))) std::printf(" %d", format);
  }
  std::printf("\n");
  return 0;
}

int Image(FreeImageLibrary& library, const std::filesystem::path& file) {
  TFreeBitmap image(library);
  if (!image.Load(file)) return std::puts("unreadable"), 0;
  std::printf("image %u %u %.0f %.0f\n", image.Width(), image.Height(), image.HorizontalResolution(),
              image.VerticalResolution());
  return 0;
}

int Pages(FreeImageLibrary& library, const std::filesystem::path& file) {
  TFreeMultiBitmap pages(library);
  if (!pages.Open(file)) return std::puts("unreadable"), 0;
  const int count = pages.PageCount();
  std::printf("pages %d\n", count);
  for (int index = 0; index < count; ++index) {
    TFreeBitmap page(library);
    pages.LockPage(index, page);
    std::printf("page %u %u\n", page.Width(), page.Height());
    pages.UnlockPage(page, false);
  }
  return 0;
}

int Run(const std::vector<std::string>& words) {
  // The program's folder is bin/ beside this tool's tests/.
  FreeImageLibrary library(korvalen::platform::ProgramFolder().parent_path() / "bin", "img.lib");
  if (words.size() == 1 && words[0] == "readers") return Readers(library);
  if (words.size() == 2 && words[0] == "image") return Image(library, korvalen::platform::Widen(words[1]));
  if (words.size() == 2 && words[0] == "pages") return Pages(library, korvalen::platform::Widen(words[1]));
  std::fputs("usage: see the head of tests/windows/tools/image_probe.cpp\n", stderr);
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  return korvalen::test::RunProbe(argc, argv, Run);
}
