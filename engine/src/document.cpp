#include "document.h"

#include <gio/gio.h>

#include <span>
#include <utility>

#include "document_bytes.h"
#include "engine_failure.h"

namespace korvalen::engine {
namespace {

unsigned long LoadErrorCode(const GError* error) {
  if (error == nullptr) return FPDF_ERR_UNKNOWN;
  if (error->domain == POPPLER_ERROR) {
    switch (error->code) {
      case POPPLER_ERROR_ENCRYPTED:
        return FPDF_ERR_PASSWORD;
      case POPPLER_ERROR_OPEN_FILE:
        return FPDF_ERR_FILE;
      default:
        return FPDF_ERR_FORMAT;
    }
  }
  if (error->domain == G_IO_ERROR) return FPDF_ERR_FILE;
  return FPDF_ERR_FORMAT;
}

// Poppler 22.12 crashes on a wrong password when it loads from bytes or data; loading from a memory stream
// reports the encryption error as it should.
GObjectPtr<PopplerDocument> OpenFromStream(GBytes* bytes, const char* password) {
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  GError* raw_error = nullptr;
  GObjectPtr<PopplerDocument> document(poppler_document_new_from_stream(
      stream.get(), static_cast<goffset>(g_bytes_get_size(bytes)), password, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  if (!document) throw EngineFailure{LoadErrorCode(error.get())};
  return document;
}

}  // namespace

std::unique_ptr<Document> Document::Load(const FPDF_FILEACCESS& access, const char* password) {
  GBytesPtr bytes = ReadDocumentBytes(access);
  GObjectPtr<PopplerDocument> document = OpenFromStream(bytes.get(), password);
  gsize size = 0;
  const auto* data = static_cast<const unsigned char*>(g_bytes_get_data(bytes.get(), &size));
  std::vector<PageAttributes> attributes = ReadPageAttributes(std::span(data, size), password);
  return std::unique_ptr<Document>(new Document(std::move(document), std::move(attributes)));
}

Document::Document(GObjectPtr<PopplerDocument> document, std::vector<PageAttributes> attributes)
    : document_(std::move(document)),
      page_count_(poppler_document_get_n_pages(document_.get())),
      attributes_(std::move(attributes)) {
  // A second reader that saw a different page tree (a damaged file repaired differently) cannot be trusted
  // page by page; the pages then keep the plain defaults.
  if (attributes_.size() != static_cast<size_t>(page_count_)) attributes_.clear();
}

int Document::PageCount() const {
  return page_count_;
}

std::unique_ptr<Page> Document::LoadPage(int index) const {
  if (index < 0 || index >= page_count_) throw EngineFailure{FPDF_ERR_PAGE};
  GObjectPtr<PopplerPage> page(poppler_document_get_page(document_.get(), index));
  if (!page) throw EngineFailure{FPDF_ERR_PAGE};
  const PageAttributes attributes =
      attributes_.empty() ? PageAttributes{} : attributes_[static_cast<size_t>(index)];
  return std::make_unique<Page>(std::move(page), attributes);
}

}  // namespace korvalen::engine
