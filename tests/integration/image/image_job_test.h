#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/pdf/pdf_fixtures.h"
#include "jobs/print_session.h"
#include "printer/cups/cups_graphic_printer.h"
#include "render/image/free_image_library.h"
#include "support/cups_capture.h"
#include "support/cups_client.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

namespace korvalen::render::test {

// The office queue: 600 dpi, A4 by default, 12 pt margins.
inline constexpr char kQueue[] = "office-600";
inline constexpr double kMarginPoints = 12;

using korvalen::test::Box;
using korvalen::test::InkBox;

// The colour at the middle of a box.
uint32_t MiddleColour(const korvalen::test::Raster& raster, const Box& box);
bool IsNear(uint32_t colour, uint32_t expected, int tolerance = 40);

// One line of `pdfimages -list`: the size of an embedded image and whether it has a soft mask after it.
struct ListedImage {
  std::string type;  // "image", "smask", ...
  int width = 0;
  int height = 0;
  std::string colour;  // "rgb", "gray", ...
  int bits = 0;
  std::string encoding;  // "image" for decoded pixels, "jpeg" for embedded JPEG data, ...
};
std::vector<ListedImage> ListImages(const std::filesystem::path& pdf);

// The number of pages pdfinfo finds.
int PdfPageCount(const std::filesystem::path& pdf);

// ImageMagick's convert with these arguments; the last one is the file it writes.
void Convert(const std::vector<std::string>& arguments);

// A job printed on the office queue in a run of its own, with the boxes it shows recorded.
class ImageJobTest : public ::testing::Test {
 public:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

 protected:
  ImageJobTest();

  // Where a rectangle of device pixels (from the corner of the printable area) lands on a portrait page
  // rasterised at `dpi`.
  static Box Expected(int left, int top, int right, int bottom, int dpi);
  static bool Near(const Box& actual, const Box& expected, int tolerance = 2);

  std::vector<std::string> TextsSince(size_t before) const;

  // The image library the program's document paths are given.
  static FreeImageLibrary& Images() { return ProcessFreeImage(); }

  static inline std::unique_ptr<korvalen::test::CupsClient> cups_;

  korvalen::test::TempDir folder_;
  korvalen::test::CaptureFolder capture_;
  korvalen::test::RecordingUi recording_;
  printer::TCupsGraphicPrinter printer_;
  int closes_ = 0;
  jobs::RunContext run_{recording_.ui(), printer_, {}, [this] { ++closes_; }};
  jobs::JobCarryOver carried_;
};

}  // namespace korvalen::render::test
