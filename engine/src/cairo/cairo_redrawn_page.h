#pragma once

#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <string>

#include "cairo/cairo_page.h"

namespace korvalen::engine {

// A page as the renderer shows it, drawn by it into a one-page PDF of its own (vector drawing, fonts
// embedded) and read back as structure. Page import takes it in place of a page whose stored structure the
// second reader could not read as the renderer did: a page imported as stored would then print other than
// it shows, or blank.
class RedrawnPage {
 public:
  // `annotations`: the annotations that print are drawn too. Throws EngineFailure.
  static std::unique_ptr<RedrawnPage> Draw(const CairoPage& page, bool annotations);
  RedrawnPage(const RedrawnPage&) = delete;
  RedrawnPage& operator=(const RedrawnPage&) = delete;

  // Upright, its media box the page's displayed size.
  QPDFPageObjectHelper StructurePage();

 private:
  RedrawnPage() = default;

  std::string bytes_;  // declared first: the structure reads them in place
  QPDF structure_;
};

}  // namespace korvalen::engine
