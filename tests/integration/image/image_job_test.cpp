/*
 * Runs command-line tools to make images and to read back what a printed PDF holds, and compares
 * colours and boxes within a tolerance. SetUpTestSuite creates one CUPS client for the whole
 * suite, and it must exist before a fixture object is constructed, because the constructor takes
 * the environment from it. The capture folder and the printer of a test work on the same queue, so
 * a job sent through one turns up in the other.
 */
#include "image_job_test.h"

#include <cmath>
#include <sstream>

#include "support/process.h"

namespace korvalen::render::test {

using korvalen::test::Raster;

uint32_t MiddleColour(const Raster& raster, const Box& box) {
  return raster.At((box.left + box.right) / 2, (box.top + box.bottom) / 2);
}

bool IsNear(uint32_t colour, uint32_t expected, int tolerance) {
  // Compares blue, green and red one by one, so 0xFFA500 against 0xFF9F00 differs by 6 in green
  // alone.
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = static_cast<int>((colour >> shift) & 0xFF);
    const int b = static_cast<int>((expected >> shift) & 0xFF);
    if (std::abs(a - b) > tolerance) return false;
  }
  return true;
}

std::vector<ListedImage> ListImages(const std::filesystem::path& pdf) {
  std::istringstream lines(korvalen::test::RunTool({"pdfimages", "-list", pdf.string()}));
  std::string line;
  std::getline(lines, line);  // heading
  std::getline(lines, line);  // rule
  std::vector<ListedImage> images;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int page = 0, number = 0;
    ListedImage image;
    fields >> page >> number >> image.type >> image.width >> image.height >> image.colour;
    int components = 0;
    fields >> components >> image.bits >> image.encoding;
    // A line with too few fields, or text where a number belongs, leaves the stream failed and is
    // dropped.
    if (fields) images.push_back(image);
  }
  return images;
}

int PdfPageCount(const std::filesystem::path& pdf) {
  const std::string info = korvalen::test::RunTool({"pdfinfo", pdf.string()});
  const size_t at = info.find("Pages:");
  // Skips the six characters of the label; stoi passes over the spaces before the number.
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

void Convert(const std::vector<std::string>& arguments) {
  // The system's own ImageMagick, not a wrapper that may stand before it on PATH.
  std::vector<std::string> argv = {std::filesystem::exists("/usr/bin/convert") ? "/usr/bin/convert"
                                                                               : "convert"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  korvalen::test::RunTool(argv);
}

void ImageJobTest::SetUpTestSuite() {
  cups_ = std::make_unique<korvalen::test::CupsClient>();
}

void ImageJobTest::TearDownTestSuite() {
  cups_.reset();
}

ImageJobTest::ImageJobTest() : capture_(cups_->env(), kQueue) {
  printer_.SetPrinter(kQueue);
}

Box ImageJobTest::Expected(int left, int top, int right, int bottom, int dpi) {
  // At 50 dpi the margin is 8.33 pixels, so device pixel 300 lands at 8.33 + 25, rounded to 33.
  const double margin = kMarginPoints / 72.0 * dpi;
  const double scale = dpi / 600.0;
  auto at = [&](int device) { return static_cast<int>(std::lround(margin + device * scale)); };
  return {at(left), at(top), at(right), at(bottom)};
}

bool ImageJobTest::Near(const Box& actual, const Box& expected, int tolerance) {
  return std::abs(actual.left - expected.left) <= tolerance &&
         std::abs(actual.top - expected.top) <= tolerance &&
         std::abs(actual.right - expected.right) <= tolerance &&
         std::abs(actual.bottom - expected.bottom) <= tolerance;
}

std::vector<std::string> ImageJobTest::TextsSince(size_t before) const {
  const std::vector<std::string> all = recording_.Texts();
  // `before` must not be greater than the number of texts recorded by now.
  return {all.begin() + static_cast<long>(before), all.end()};
}

}  // namespace korvalen::render::test
