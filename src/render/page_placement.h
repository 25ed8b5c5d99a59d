#pragma once

namespace korvalen::render {

// What decides where a document page lands on the printable area. Sizes of the area in device pixels, of
// the page in points.
struct PlacementInput {
  double page_width = 0;
  double page_height = 0;
  int area_width = 0;  // PageWidth, PageHeight of the printer
  int area_height = 0;
  int xdpi = 0;
  int ydpi = 0;
  int custom_width = 0;  // the job's custom print size; 0 when none
  int custom_height = 0;
  bool auto_rotate = false;
  int rotation = 0;  // quarter turns clockwise, 0..3
  bool auto_center = false;
  bool fit = false;  // PageScaling = 1
};

// The rectangle and turn a page is drawn with, in device pixels.
struct PagePlacement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int rotation = 0;
  bool operator==(const PagePlacement&) const = default;
};

// A document page: its size in points (page_width, page_height) turned and brought to device pixels.
PagePlacement PlacePage(const PlacementInput& input);
// An image page whose natural size on the printer, before any turn, is natural_width x natural_height
// device pixels (page_width and page_height of `input` are not used). The turn is the same as for a
// document page; the image library turns images counter-clockwise, by (4 - rotation) % 4 quarter turns.
PagePlacement PlaceImagePage(const PlacementInput& input, int natural_width, int natural_height);

// Rounds to the nearest integer, halves to even; clamped to the int range (NaN gives 0).
int RoundHalfEven(double value);

}  // namespace korvalen::render
