#pragma once

#include <memory>

#include "common/document_bytes.h"
#include "common/engine_document.h"
#include "common/engine_page.h"
#include "common/page_size.h"
#include "splash/splash_page.h"
#include "wpdfwin/fpdf_engine.h"

class PDFDoc;

namespace korvalen::engine {

// One open document of the Windows engine. Poppler's core reads it from the bytes in place and its Splash
// rasteriser draws its pages.
class SplashDocument final : public EngineDocument {
 public:
  // Throws EngineFailure with the FPDF_ERR_ code of the failure.
  static std::unique_ptr<SplashDocument> Load(const FPDF_FILEACCESS& access, const char* password);
  ~SplashDocument() override;

  int PageCount() const override;
  std::unique_ptr<EnginePage> LoadPage(int index) override;
  PageSize DisplaySize(int index) override;
  PDFDoc& poppler() const { return *document_; }

 private:
  SplashDocument(std::unique_ptr<DocumentBytes> bytes, const char* password);

  // Declared first: the reader uses the bytes in place until it is gone.
  std::unique_ptr<DocumentBytes> bytes_;
  std::unique_ptr<PDFDoc> document_;
};

}  // namespace korvalen::engine
