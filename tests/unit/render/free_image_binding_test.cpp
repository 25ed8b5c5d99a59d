// The image library binding: which library file is loaded, refusals that leave the binding on its
// stand-ins, the formats that stay enabled, and the bitmap wrapper's ownership of its image.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "render/image/cairo/cairo_gui_bitmap.h"
#include "render/image/free_image_library.h"
#include "render/image/free_object.h"
#include "support/temp_dir.h"

namespace korvalen::render {
namespace {

constexpr char kSystemLibrary[] = "libfreeimage.so.3";

// Makes a fresh load attempt on each call and returns its error text, or an empty string when the
// library loaded.
std::string ErrorOf(FreeImageLibrary& library) {
  try {
    library.EnsureLoaded();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

// A real shared library that is no image library: the zlib this test is linked with.
std::filesystem::path AnotherLibrary() {
  // dladdr names the file that holds the given address, here that of a zlib function; it returns 0
  // on failure.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&zlibVersion), &info) == 0) throw std::runtime_error("no zlib found");
  return std::filesystem::canonical(info.dli_fname);
}

TEST(FreeImageLoader, StandInsRaiseUntilLoaded) {
  const FreeImageEntryPoints stand_ins;
  try {
    stand_ins.FreeImage_GetWidth(nullptr);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "img.dll is not loaded");
  }
}

TEST(FreeImageLoader, OwnLibraryFileComesFirstAndARefusalIsTriedAgain) {
  const korvalen::test::TempDir folder;
  FreeImageLibrary library(folder.path(), kSystemLibrary);

  // The copy opens as a shared library but lacks the image functions, so the refusal comes from
  // the symbol lookup. The message says img.dll although the file on disk is img.lib.
  std::filesystem::copy_file(AnotherLibrary(), folder.path() / "img.lib");
  EXPECT_EQ(ErrorOf(library), "Symbol \"FreeImage_Unload\" was not found in img.dll");
  EXPECT_FALSE(library.Loaded());
  EXPECT_THROW(library.Api().FreeImage_GetFIFCount(), std::runtime_error);

  std::filesystem::remove(folder.path() / "img.lib");
  std::ofstream(folder.path() / "img.lib") << "not a library";
  // A file that is present but cannot be opened is an error that names it; the loader does not
  // pass on to the system's library.
  EXPECT_NE(ErrorOf(library).find("img.lib"), std::string::npos) << ErrorOf(library);
  EXPECT_FALSE(library.Loaded());

  // Without a file of its own the system's library is taken.
  std::filesystem::remove(folder.path() / "img.lib");
  EXPECT_EQ(ErrorOf(library), "");
  EXPECT_TRUE(library.Loaded());
  library.Unload();
  EXPECT_FALSE(library.Loaded());
  EXPECT_THROW(library.Api().FreeImage_GetFIFCount(), std::runtime_error);
}

TEST(FreeImageLoader, OnlyTheWellKeptReadersStayEnabled) {
  const korvalen::test::TempDir folder;
  FreeImageLibrary library(folder.path(), kSystemLibrary);
  library.EnsureLoaded();
  for (const FREE_IMAGE_FORMAT format : {FIF_PNG, FIF_JPEG, FIF_TIFF, FIF_BMP, FIF_GIF})
    EXPECT_TRUE(library.CanRead(format)) << format;
  // FIF_UNKNOWN is -1 in FreeImage, so CanRead must also cope with a value below the first format.
  for (const FREE_IMAGE_FORMAT format : {FIF_TARGA, FIF_PSD, FIF_PCX, FIF_EXR, FIF_RAW, FIF_ICO, FIF_UNKNOWN})
    EXPECT_FALSE(library.CanRead(format)) << format;
}

TEST(FreeBitmap, ReplaceTakesOwnershipUnlessTheChangingEventKeepsTheOldImage) {
  const korvalen::test::TempDir folder;
  FreeImageLibrary library(folder.path(), kSystemLibrary);
  // Declared after the library, so it is destroyed first, while the library it refers to still
  // exists.
  TFreeBitmap bitmap(library);
  EXPECT_FALSE(bitmap.IsValid());
  EXPECT_FALSE(bitmap.Replace(nullptr));

  // A 2 x 1 BMP, loaded from memory.
  const std::string bmp =
      std::string("BM\x3e\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x01\0\0\0\x01\0\x18\0", 30) +
      std::string(24, '\0') + std::string("\xff\0\0\0\xff\0\0\0", 8);
  // The header takes 54 bytes and the one row 6, padded to 8, which makes the 62 (0x3e) in the
  // size field. The resolution fields are among the zeros.
  ASSERT_TRUE(bitmap.LoadFromMemory(bmp));
  EXPECT_EQ(bitmap.Width(), 2u);
  EXPECT_EQ(bitmap.Height(), 1u);
  EXPECT_EQ(bitmap.HorizontalResolution(), 0);
  FIBITMAP* first = bitmap.Handle();

  int changes = 0;
  FIBITMAP* kept = nullptr;
  bitmap.SetOnChange([&] { ++changes; });
  // Returning true takes the old image over from the bitmap, so the test has to unload it itself
  // further down.
  bitmap.SetOnChanging([&](FIBITMAP* old_image, FIBITMAP*) {
    kept = old_image;
    return true;  // the old image is ours now
  });
  ASSERT_TRUE(bitmap.LoadFromMemory(bmp));
  EXPECT_EQ(kept, first);
  EXPECT_EQ(changes, 1);
  library.Api().FreeImage_Unload(kept);

  // The quarter turn swaps the sides: 2 x 1 becomes 1 x 2.
  const TBitmap gui = MakeGuiBitmap(bitmap, 90, true);
  ASSERT_TRUE(gui);
  EXPECT_EQ(cairo_image_surface_get_width(gui.get()), 1);
  EXPECT_EQ(cairo_image_surface_get_height(gui.get()), 2);
  EXPECT_FALSE(bitmap.LoadFromMemory("no image"));
  EXPECT_TRUE(bitmap.IsValid()) << "a failed load keeps the image held";
}

}  // namespace
}  // namespace korvalen::render
