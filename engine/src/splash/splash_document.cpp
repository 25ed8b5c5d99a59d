#include "splash/splash_document.h"

#include <ErrorCodes.h>
#include <PDFDoc.h>
#include <Stream.h>
#include <goo/GooString.h>

#include <optional>
#include <utility>

#include "common/engine_failure.h"

namespace korvalen::engine {
namespace {

unsigned long LoadErrorCode(int poppler_error) {
  switch (poppler_error) {
    case errEncrypted:
      return FPDF_ERR_PASSWORD;
    case errOpenFile:
      return FPDF_ERR_FILE;
    default:
      return FPDF_ERR_FORMAT;
  }
}

// The page's quarter turns, whatever multiple of 90 degrees /Rotate holds (poppler has normalised it).
int QuarterTurns(int degrees) {
  return ((degrees / 90) % 4 + 4) % 4;
}

}  // namespace

std::unique_ptr<SplashDocument> SplashDocument::Load(const FPDF_FILEACCESS& access, const char* password) {
  return std::unique_ptr<SplashDocument>(new SplashDocument(ReadDocumentBytes(access), password));
}

SplashDocument::SplashDocument(std::unique_ptr<DocumentBytes> bytes, const char* password)
    : bytes_(std::move(bytes)) {
  // The one password opens the document as its owner or as its user, whichever it is.
  std::optional<GooString> secret;
  if (password != nullptr && *password != '\0') secret.emplace(password);
  // The document takes the stream over; the stream only reads the bytes.
  auto* stream = new MemStream(reinterpret_cast<const char*>(bytes_->data()), 0,
                               static_cast<Goffset>(bytes_->size()), Object(objNull));
  document_ = std::make_unique<PDFDoc>(stream, secret, secret);
  if (!document_->isOk()) throw EngineFailure{LoadErrorCode(document_->getErrorCode())};
}

SplashDocument::~SplashDocument() = default;

int SplashDocument::PageCount() const {
  return document_->getNumPages();
}

std::unique_ptr<EnginePage> SplashDocument::LoadPage(int index) {
  if (index < 0 || index >= PageCount() || document_->getPage(index + 1) == nullptr)
    throw EngineFailure{FPDF_ERR_PAGE};
  const int turns = QuarterTurns(document_->getPageRotate(index + 1));
  return std::make_unique<SplashPage>(*this, index, DisplaySize(index), turns);
}

PageSize SplashDocument::DisplaySize(int index) {
  ::Page* page = index >= 0 && index < PageCount() ? document_->getPage(index + 1) : nullptr;
  if (page == nullptr) throw EngineFailure{FPDF_ERR_PAGE};
  const double width = page->getCropWidth();
  const double height = page->getCropHeight();
  if (QuarterTurns(page->getRotate()) % 2 == 1) return {height, width};
  return {width, height};
}

}  // namespace korvalen::engine
