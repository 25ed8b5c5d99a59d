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

PagePlacement PlacePage(const PlacementInput& input);

// Rounds to the nearest integer, halves to even; clamped to the int range (NaN gives 0).
int RoundHalfEven(double value);

}  // namespace korvalen::render
