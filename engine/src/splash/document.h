#pragma once

#include <memory>

#include "document_bytes.h"
#include "page.h"
#include "wpdfwin/fpdf_engine.h"

class PDFDoc;

namespace korvalen::engine {

// One open document: what FPDF_DOCUMENT points at. Poppler's core reads it from the bytes in place and its
// Splash rasteriser draws its pages.
class Document {
 public:
  // Throws EngineFailure with the FPDF_ERR_ code of the failure.
  static std::unique_ptr<Document> Load(const FPDF_FILEACCESS& access, const char* password);
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  int PageCount() const;
  // Throws EngineFailure(FPDF_ERR_PAGE) when there is no such page.
  std::unique_ptr<Page> LoadPage(int index);
  PageSize DisplaySize(int index) const;
  PDFDoc& poppler() const { return *document_; }

 private:
  Document(std::unique_ptr<DocumentBytes> bytes, const char* password);

  // Declared first: the reader uses the bytes in place until it is gone.
  std::unique_ptr<DocumentBytes> bytes_;
  std::unique_ptr<PDFDoc> document_;
};

}  // namespace korvalen::engine
