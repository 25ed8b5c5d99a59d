#pragma once

#include <array>
#include <optional>
#include <qpdf/QPDFObjectHandle.hh>
#include <string>

namespace korvalen::engine {

// A form XObject made from a page of another document and copied into the document it is to be placed in:
// what FPDF_XOBJECT points at. The form draws the source page as displayed in the rectangle from (0, 0) to
// (width, height) of the space it is placed in.
struct FormXObject {
  QPDFObjectHandle form;
  double width = 0;
  double height = 0;
};

// A form, or a rectangle, on its way onto a page, with the matrix it is drawn with: what FPDF_PAGEOBJECT
// points at.
struct PageObject {
  QPDFObjectHandle form;  // null for a rectangle
  // A rectangle instead of a form: its corner and size, (x, y, width, height), in the object's space. It is
  // filled with the fill colour (RGB, 0 to 1) when `filled`, and never stroked.
  std::optional<std::array<double, 4>> rectangle;
  std::array<double, 3> fill{0, 0, 0};
  bool filled = false;
  std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
  std::string blend_mode = "Normal";  // a PDF blend mode name, without the slash

  // Applies (a b c d e f) after the object's matrix, as the PDF operator cm composes.
  void Transform(const std::array<double, 6>& after);
  // Takes a blend mode of PDF's list (its name without the slash); false, and nothing changes, for any other.
  bool SetBlendMode(const std::string& name);
  // Opaque colours only (alpha 255), channels 0 to 255; false, and nothing changes, otherwise.
  bool SetFillColor(unsigned red, unsigned green, unsigned blue, unsigned alpha);
  // A rectangle's fill (FPDF_FILLMODE_NONE, _ALTERNATE or _WINDING, which a rectangle fills alike); false for
  // a form, an unknown mode, or a stroke, which is not offered.
  bool SetDrawMode(int fill_mode, bool stroke);
};

}  // namespace korvalen::engine
