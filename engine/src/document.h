#pragma once

#include <poppler.h>

#include <memory>
#include <vector>

#include "gobject_ptr.h"
#include "page.h"
#include "page_attributes.h"
#include "wpdfwin/fpdf_engine.h"

namespace korvalen::engine {

// One open document: what FPDF_DOCUMENT points at.
class Document {
 public:
  // Throws EngineFailure with the FPDF_ERR_ code of the failure.
  static std::unique_ptr<Document> Load(const FPDF_FILEACCESS& access, const char* password);

  int PageCount() const;
  // Throws EngineFailure(FPDF_ERR_PAGE) when there is no such page.
  std::unique_ptr<Page> LoadPage(int index) const;

 private:
  Document(GObjectPtr<PopplerDocument> document, std::vector<PageAttributes> attributes);

  GObjectPtr<PopplerDocument> document_;
  int page_count_ = 0;
  std::vector<PageAttributes> attributes_;  // one per page, or empty when unknown
};

}  // namespace korvalen::engine
