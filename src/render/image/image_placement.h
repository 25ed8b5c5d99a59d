#pragma once

#include <optional>
#include <string_view>

#include "printer/printer_types.h"

namespace korvalen::render {

// A number of a placement key: the digits and at most one "." right after the "="; the first other
// character, or a second ".", ends it. Read with "." as the decimal separator whatever the locale. Nothing
// when the number is empty (the key then counts as absent) or when the key is not in `name`.
std::optional<double> PlacementNumber(std::string_view name, std::string_view key);

// The placement an image's file name asks for, in printer device pixels.
struct ImagePlacementKeys {
  int width = 0;            // "PW=" inches
  int height = 0;           // "PH=" inches, read only when "PW=" gave a value
  int left = 0;             // "PX=" inches from the left of the printable area
  int top = 0;              // "PY=" inches from its top
  char orientation = '\0';  // "PO=": 'L' landscape, 'P' portrait, anything else leaves it
  bool operator==(const ImagePlacementKeys&) const = default;
};

// Each key at its first occurrence, letter case significant; inches become round(value x dpi), halves to
// even; absent keys count as 0.
ImagePlacementKeys ReadPlacementKeys(std::string_view name, int xdpi, int ydpi);

// What the destination of an image depends on besides the keys.
struct ImageOnPrinter {
  unsigned pixel_width = 0;
  unsigned pixel_height = 0;
  double xres = 0;  // the image's dots per inch; 0 when it records none
  double yres = 0;
  int xdpi = 0;  // the printer's
  int ydpi = 0;
  int area_width = 0;  // PageWidth, PageHeight
  int area_height = 0;
};

// The resolution assumed for an image that records none: the one the image library gives an image whose
// file has no resolution at all.
inline constexpr double kFallbackImageDpi = 72.0;

// round(pixels x device dpi / image dpi), halves to even, with the fallback for an image without one.
int NaturalDeviceSize(unsigned pixels, double image_dpi, int device_dpi);

// With PW and PH of at least one pixel, the rectangle they and PX, PY give (the aspect ratio is not kept).
// Otherwise the image at its natural printed size, enlarged or reduced until it touches the printable area
// on one side, in its top-left corner.
printer::TRect ImageDestination(const ImagePlacementKeys& keys, const ImageOnPrinter& image);

}  // namespace korvalen::render
