#pragma once

#include <poppler.h>

#include <map>
#include <memory>
#include <optional>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <string>
#include <vector>

#include "cairo/cairo_gobject_ptr.h"
#include "cairo/cairo_page.h"
#include "cairo/cairo_page_attributes.h"
#include "cairo/cairo_redrawn_page.h"
#include "common/engine_document.h"
#include "common/engine_page.h"
#include "common/page_size.h"
#include "wpdfwin/fpdf_engine.h"

namespace korvalen::engine {

// One open document of the Linux engine. Poppler draws its pages; qpdf holds its object structure, which
// tells the page attributes poppler keeps to itself and which the page-import entry points read and change.
class CairoDocument final : public EngineDocument {
 public:
  // Throws EngineFailure with the FPDF_ERR_ code of the failure.
  static std::unique_ptr<CairoDocument> Load(const FPDF_FILEACCESS& access, const char* password);
  // A document of no pages that only qpdf holds: its pages are not drawn.
  static std::unique_ptr<CairoDocument> CreateNew();
  ~CairoDocument() override;

  int PageCount() const override;
  std::unique_ptr<EnginePage> LoadPage(int index) override;
  // LoadPage as this engine's page. Throws EngineFailure(FPDF_ERR_PAGE) when there is no such page.
  std::unique_ptr<CairoPage> LoadCairoPage(int index);
  // A blank page before page `index` (last when `index` is the count or more); throws
  // EngineFailure(FPDF_ERR_PAGE) for a size that is not positive and finite.
  std::unique_ptr<CairoPage> NewPage(int index, double width, double height);

  // Without loading the page when its boxes are plain.
  PageSize DisplaySize(int index) override;

  // The page's /Rotate in quarter turns clockwise; 0 when unknown.
  int PageRotation(int index) const;
  // Whether page `index` as stored is the page the renderer shows (PageAttributes::structure_trusted).
  bool StructureTrusted(int index) const;
  // The page as the renderer draws it, in a structure of its own (RedrawnPage), made once and kept while the
  // document is open. Throws EngineFailure.
  QPDFPageObjectHelper RedrawnStructurePage(int index);

  // Both throw EngineFailure: FPDF_ERR_FORMAT when qpdf could not read the document, FPDF_ERR_PAGE when
  // there is no such page.
  QPDF& Structure();
  QPDFPageObjectHelper StructurePage(int index);
  // Folds the appearances of the annotations that print into the content of every page, the first time;
  // false when there was nothing to fold. Drawing with FPDF_RenderPage does not see the change.
  bool FlattenForPrint();
  // Whether a copy is to be written with object streams: this document used them, or one that a page was
  // taken from (TakesPagesFrom) did.
  bool PacksObjects();
  void TakesPagesFrom(CairoDocument& source);
  // A content stream of the structure holding `content`: pages that draw alike (every sheet of a job that
  // places one page the same way) share one stream, written and compressed once.
  QPDFObjectHandle ContentStream(std::string content);
  // The drawing of pages that share one content stream, made into a form once (cairo_page_import.cpp); null
  // when none is kept under `key` yet.
  QPDFObjectHandle SharedDrawingForm(const std::string& key) const;
  void KeepSharedDrawingForm(const std::string& key, QPDFObjectHandle form);

 private:
  CairoDocument(GBytesPtr bytes, const char* password);
  CairoDocument();

  // Declared first: both readers use the bytes in place until they are gone.
  GBytesPtr bytes_;
  GObjectPtr<PopplerDocument> document_;  // null for a new document
  std::unique_ptr<QPDF> structure_;       // null when qpdf cannot read the document
  std::vector<QPDFPageObjectHelper> structure_pages_;
  int page_count_ = 0;
  std::vector<PageAttributes> attributes_;  // one per page, or empty when unknown
  bool flattened_ = false;
  bool had_annotations_ = false;
  std::map<std::string, QPDFObjectHandle, std::less<>> content_streams_;
  std::map<std::string, QPDFObjectHandle, std::less<>> shared_drawing_forms_;
  std::map<int, std::unique_ptr<RedrawnPage>> redrawn_pages_;
  std::optional<bool> packs_objects_;  // known once asked
};

}  // namespace korvalen::engine
