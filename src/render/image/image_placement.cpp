/*
 * Works out where an image goes on the page, in device pixels. Keys in the file name are parsed as
 * inches and scaled by the printer's dpi, each axis with its own. The resulting keys then either
 * fix the rectangle outright or leave it to the image's natural size, fitted to the printable
 * area. No state is kept between calls.
 */
#include "render/image/image_placement.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "render/page_placement.h"

namespace korvalen::render {
namespace {

int ToDevicePixels(std::optional<double> inches, int dpi) {
  return inches ? RoundHalfEven(*inches * dpi) : 0;
}

int32_t Clamped(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, -std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

std::optional<double> PlacementNumber(std::string_view name, std::string_view key) {
  const size_t at = name.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = name.substr(at + key.size());
  size_t end = 0;
  bool point = false;
  bool digits = false;
  for (; end < rest.size(); ++end) {
    const char c = rest[end];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // Past this check `rest` holds at least one digit, so it is not empty when its front is read.
  if (!digits) return std::nullopt;
  // from_chars reads "." whatever the locale, but wants a digit before the point and one after it.
  std::string number = rest.front() == '.' ? "0" : "";
  number.append(rest.substr(0, end));
  // In "PW=8.pdf" the extension's point is scanned too, giving "8.", which becomes "8".
  if (number.back() == '.') number.pop_back();
  double value = 0;
  const auto [tail, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error == std::errc::result_out_of_range) return std::numeric_limits<double>::max();
  if (error != std::errc() || tail != number.data() + number.size()) return std::nullopt;
  return value;
}

ImagePlacementKeys ReadPlacementKeys(std::string_view name, int xdpi, int ydpi) {
  ImagePlacementKeys keys;
  const std::optional<double> width = PlacementNumber(name, "PW=");
  keys.width = ToDevicePixels(width, xdpi);
  if (width) keys.height = ToDevicePixels(PlacementNumber(name, "PH="), ydpi);
  keys.left = ToDevicePixels(PlacementNumber(name, "PX="), xdpi);
  keys.top = ToDevicePixels(PlacementNumber(name, "PY="), ydpi);
  // A name that ends in "PO=" has no letter to read and leaves the orientation unset.
  if (const size_t at = name.find("PO="); at != std::string_view::npos && at + 3 < name.size()) {
    keys.orientation = name[at + 3];
  }
  return keys;
}

int NaturalDeviceSize(unsigned pixels, double image_dpi, int device_dpi) {
  const double dpi = image_dpi > 0 ? image_dpi : kFallbackImageDpi;
  return RoundHalfEven(pixels * static_cast<double>(device_dpi) / dpi);
}

printer::TRect ImageDestination(const ImagePlacementKeys& keys, const ImageOnPrinter& image) {
  if (keys.width >= 1 && keys.height >= 1) {
    // Summed in 64 bits because left plus width can exceed an int; the far edge is then capped.
    return {keys.left, keys.top, Clamped(int64_t{keys.left} + keys.width),
            Clamped(int64_t{keys.top} + keys.height)};
  }
  const int natural_width = NaturalDeviceSize(image.pixel_width, image.xres, image.xdpi);
  const int natural_height = NaturalDeviceSize(image.pixel_height, image.yres, image.ydpi);
  // A tiny image can round to 0, which must not reach the divisions below.
  if (natural_width <= 0 || natural_height <= 0) return {};
  const double across = static_cast<double>(image.area_width) / natural_width;
  const double down = static_cast<double>(image.area_height) / natural_height;
  // The smaller ratio keeps both sides inside: 2500 x 5000 on an area of 5000 x 7000 gives 2 and
  // 1.4, so 3500 x 7000.
  const double scale = std::min(across, down);
  return {0, 0, RoundHalfEven(natural_width * scale), RoundHalfEven(natural_height * scale)};
}

}  // namespace korvalen::render
