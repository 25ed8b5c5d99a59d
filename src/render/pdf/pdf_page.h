#pragma once

#include "render/pdf/pdf_render_options.h"
#include "wpdfwin/fpdf_engine.h"

namespace korvalen::render {

class TPdfDocument;

// One page of a TPdfDocument, owned by the document's page cache. The engine's page is loaded when it is
// first needed (a page placed on a sheet as its own content never is); closing it frees the engine's page,
// and the next use opens it again.
class TPdfPage {
 public:
  // Reads the page's size; throws EPdfException when the engine cannot.
  TPdfPage(TPdfDocument& document, int index);
  ~TPdfPage();
  TPdfPage(const TPdfPage&) = delete;
  TPdfPage& operator=(const TPdfPage&) = delete;

  // Size in points, as displayed.
  double Width() const { return width_; }
  double Height() const { return height_; }
  // Both open the page; they throw as Draw does.
  bool HasTransparency();
  int Rotation();
  bool IsOpen() const { return handle_ != nullptr; }

  // Draws the page into the rectangle (x, y, width, height) of the device context, in device pixels, turned
  // by `rotation` quarter turns clockwise. Opens a closed page first: EPdfException "PDF document is not
  // open" when its document has been closed, or the engine's error.
  void Draw(HDC dc, int x, int y, int width, int height, int rotation, PdfRenderOptions options);
  void Close();
  // The engine's page, opened again when it was closed; throws as Draw does.
  FPDF_PAGE Handle();

 private:
  void Open();

  TPdfDocument& document_;
  const int index_;
  FPDF_PAGE handle_ = nullptr;
  double width_ = 0;
  double height_ = 0;
};

}  // namespace korvalen::render
