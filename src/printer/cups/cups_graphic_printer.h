#pragma once

#include <string>
#include <vector>

#include "printer/cairo/cairo_handles.h"
#include "printer/cups/cups_printer.h"
#include "printer/page_composer.h"

namespace korvalen::printer {

// The CUPS backend with graphic documents: PDF that cairo streams into the job as the pages are drawn, or,
// when pages of another PDF are placed on the sheets, that the page composer makes at the end. Its canvas
// draws with cairo and pango, and its fonts are pango's.
class TCupsGraphicPrinter final : public TCupsPrinter {
 public:
  TCupsGraphicPrinter() = default;
  ~TCupsGraphicPrinter() override;

 protected:
  bool HasOwnNewPage() const override { return true; }
  void DoNewPage() override;
  void DoBeginPage() override;
  void DoEndPage() override;
  bool CanComposePages() const override { return true; }
  void DoPlacePage(const TPlacedPage& page) override;
  void DoProvideCanvasContext() override;
  void DoEnumFonts(CodeList& list) override;
  TCanvasClass DoGetDefaultCanvasClass() override;

  void BeginGraphicDocument() override;
  // Finishes cairo's document and sends it, joined to the placed pages when there are any.
  void FinishGraphicDocument(const std::string& name) override;
  void ReleaseGraphicDocument() override;

 private:
  static cairo_status_t WriteDocument(void* closure, const unsigned char* data, unsigned int length);
  void StartCairoDocument();
  void StartPage();
  // Composing: cairo's document is made on the first drawing, with blank pages for the sheets before.
  void StartDrawing();

  CairoSurfacePtr surface_;
  CairoPtr context_;
  bool page_open_ = false;
  // With a page composer, cairo's document is kept here and sent once the composer has joined the placed
  // pages to it. It holds only the drawing: placed pages are not in it. It is made only when something is
  // drawn; a document of placed pages alone is made whole by the composer.
  bool composing_ = false;
  std::string drawn_;
  std::vector<TPlacedPage> placed_;
  std::vector<TSheet> sheets_;
  // The canvas's scale and origin on the current sheet.
  struct SheetGeometry {
    double xdpi = 72, ydpi = 72, left = 0, top = 0;
  } geometry_;
};

}  // namespace korvalen::printer
