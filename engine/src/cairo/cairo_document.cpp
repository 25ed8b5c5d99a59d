/*
 * Opens one set of bytes with two readers and answers for each page from whichever knows it.
 * Poppler must be able to open the file, while qpdf may fail, which leaves the structure methods
 * throwing. After loading, the attributes and the structure pages are each one per page or empty,
 * and the methods that look a page up rely on that. A new document has the qpdf side alone and
 * grows through NewPage. Flattening, redrawn pages, shared streams and the packing answer are
 * worked out on first request and then kept.
 */
#include "cairo/cairo_document.h"

#include <gio/gio.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <utility>

#include "cairo/cairo_pdf_number.h"
#include "common/document_bytes.h"
#include "common/engine_failure.h"

namespace korvalen::engine {
namespace {

// GLib error codes mean something only within their domain, so the domain is compared before the
// code is read.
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
  // Owning the error from here frees it on the throwing path as well, after LoadErrorCode has read
  // it. On success the pointer is null and nothing is freed.
  GErrorPtr error(raw_error);
  if (!document) throw EngineFailure{LoadErrorCode(error.get())};
  return document;
}

// Null when qpdf cannot read what poppler could: the document then prints, but its pages keep the plain
// attributes and cannot be imported.
std::unique_ptr<QPDF> OpenStructure(GBytes* bytes, const char* password) {
  try {
    auto structure = std::make_unique<QPDF>();
    // Without this qpdf prints its warnings about damaged files to the process's error output.
    structure->setSuppressWarnings(true);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    structure->processMemoryFile("document", data, size, password);
    return structure;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Has to run before the annotations are flattened, since flattening takes them off the pages. It
// stops at the first page that has one.
bool HasAnnotations(QPDF& structure) {
  for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(structure).getAllPages()) {
    if (!page.getAnnotations().empty()) return true;
  }
  return false;
}

// The bytes stay where they were read: both readers use them in place.
GBytesPtr AsGBytes(std::unique_ptr<DocumentBytes> buffer) {
  // The free function gets the DocumentBytes object, not the data pointer, because that object is
  // what must be deleted. Once release has run, the GBytes is the sole owner and the buffer goes
  // with its last reference.
  DocumentBytes* owned = buffer.get();
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<DocumentBytes*>(data); }, owned);
  buffer.release();
  return GBytesPtr(bytes);
}

}  // namespace

std::unique_ptr<CairoDocument> CairoDocument::Load(const FPDF_FILEACCESS& access, const char* password) {
  return std::unique_ptr<CairoDocument>(new CairoDocument(AsGBytes(ReadDocumentBytes(access)), password));
}

// Members are initialised in the order the class declares them, so poppler opens the bytes before
// qpdf does. If poppler fails, the constructor throws and qpdf is not tried.
CairoDocument::CairoDocument(GBytesPtr bytes, const char* password)
    : bytes_(std::move(bytes)),
      document_(OpenFromStream(bytes_.get(), password)),
      structure_(OpenStructure(bytes_.get(), password)),
      page_count_(poppler_document_get_n_pages(document_.get())) {
  // The attributes are read separately from the page list, so they can survive when listing the
  // pages fails and the structure is dropped.
  if (structure_) {
    attributes_ = ReadPageAttributes(*structure_);
    try {
      structure_pages_ = QPDFPageDocumentHelper(*structure_).getAllPages();
    } catch (const std::exception&) {
      structure_.reset();
    }
  }
  // A second reader that saw a different page tree (a damaged file repaired differently) cannot be trusted
  // page by page; the pages then keep the plain defaults and cannot be imported.
  if (attributes_.size() != static_cast<size_t>(page_count_)) attributes_.clear();
  // The page handles are cleared before the QPDF object they point into is released.
  if (structure_pages_.size() != static_cast<size_t>(page_count_)) {
    structure_pages_.clear();
    structure_.reset();
  }
}

// The page count is 0 and the attributes are empty, so the two sizes agree and NewPage accepts the
// document.
CairoDocument::CairoDocument() : structure_(std::make_unique<QPDF>()) {
  structure_->emptyPDF();
}

std::unique_ptr<CairoDocument> CairoDocument::CreateNew() {
  return std::unique_ptr<CairoDocument>(new CairoDocument());
}

CairoDocument::~CairoDocument() = default;

int CairoDocument::PageCount() const {
  return page_count_;
}

std::unique_ptr<EnginePage> CairoDocument::LoadPage(int index) {
  return LoadCairoPage(index);
}

std::unique_ptr<CairoPage> CairoDocument::LoadCairoPage(int index) {
  if (index < 0 || index >= page_count_) throw EngineFailure{FPDF_ERR_PAGE};
  const PageAttributes attributes =
      attributes_.empty() ? PageAttributes{} : attributes_[static_cast<size_t>(index)];
  // A document made by CreateNew has no poppler side; its page gets a null poppler page and takes
  // its size from the attributes.
  if (!document_) return std::make_unique<CairoPage>(GObjectPtr<PopplerPage>(), attributes, *this, index);
  GObjectPtr<PopplerPage> page(poppler_document_get_page(document_.get(), index));
  if (!page) throw EngineFailure{FPDF_ERR_PAGE};
  return std::make_unique<CairoPage>(std::move(page), attributes, *this, index);
}

std::unique_ptr<CairoPage> CairoDocument::NewPage(int index, double width, double height) {
  // The finite test is needed beside the sign test: NaN compares false with 0 and would pass the
  // latter.
  if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
    throw EngineFailure{FPDF_ERR_PAGE};
  // Pages are added only to a document whose attributes are known page by page.
  if (attributes_.size() != static_cast<size_t>(page_count_)) throw EngineFailure{FPDF_ERR_FORMAT};
  QPDF& structure = Structure();
  QPDFObjectHandle dictionary = QPDFObjectHandle::newDictionary();
  dictionary.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
  dictionary.replaceKey("/MediaBox", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                         QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newInteger(0),
                                         QPDFObjectHandle::newReal(PdfNumber(width)),
                                         QPDFObjectHandle::newReal(PdfNumber(height))}));
  dictionary.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
  QPDFPageObjectHelper page(structure.makeIndirectObject(dictionary));
  QPDFPageDocumentHelper pages(structure);
  // Clamps the index to the page list. With three pages, -2 becomes 0 and inserts before the first
  // page, while 7 becomes 3 and appends.
  const size_t at = std::min(static_cast<size_t>(std::max(index, 0)), structure_pages_.size());
  if (at == structure_pages_.size()) {
    pages.addPage(page, false);
  } else {
    pages.addPageAt(page, true, structure_pages_[at]);
  }
  // The page list, the attributes and the count grow together, so one index names the same page in
  // each of them. LoadCairoPage checks its index against the count and so must come after all
  // three.
  structure_pages_.insert(structure_pages_.begin() + static_cast<std::ptrdiff_t>(at), page);
  PageAttributes attributes;
  // This is the only source of the size for a page that has no poppler page behind it.
  attributes.size = PlainDisplaySize(page);
  attributes_.insert(attributes_.begin() + static_cast<std::ptrdiff_t>(at), attributes);
  ++page_count_;
  return LoadCairoPage(static_cast<int>(at));
}

// An index out of range falls through to LoadCairoPage, which throws FPDF_ERR_PAGE.
PageSize CairoDocument::DisplaySize(int index) {
  if (index >= 0 && static_cast<size_t>(index) < attributes_.size()) {
    if (const auto& size = attributes_[static_cast<size_t>(index)].size) return *size;
  }
  return LoadCairoPage(index)->Size();
}

int CairoDocument::PageRotation(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= attributes_.size()) return 0;
  return attributes_[static_cast<size_t>(index)].rotation;
}

bool CairoDocument::StructureTrusted(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= attributes_.size()) return false;
  return attributes_[static_cast<size_t>(index)].structure_trusted;
}

QPDFPageObjectHelper CairoDocument::RedrawnStructurePage(int index) {
  // The lookup adds an empty entry for a new index. If drawing throws, the entry stays null and
  // the next call draws again.
  std::unique_ptr<RedrawnPage>& redrawn = redrawn_pages_[index];
  // Annotations folded in for printing are drawn by the renderer as well.
  if (!redrawn) redrawn = RedrawnPage::Draw(*LoadCairoPage(index), flattened_ && had_annotations_);
  return redrawn->StructurePage();
}

QPDF& CairoDocument::Structure() {
  if (!structure_) throw EngineFailure{FPDF_ERR_FORMAT};
  return *structure_;
}

QPDFPageObjectHelper CairoDocument::StructurePage(int index) {
  // Called for its check alone. Without a structure the page list is empty, so the range test
  // would otherwise report a bad page instead of an unreadable document.
  Structure();
  if (index < 0 || static_cast<size_t>(index) >= structure_pages_.size()) throw EngineFailure{FPDF_ERR_PAGE};
  return structure_pages_[static_cast<size_t>(index)];
}

bool CairoDocument::FlattenForPrint() {
  QPDF& structure = Structure();
  if (!flattened_) {
    had_annotations_ = HasAnnotations(structure);
    // Form fields that ask the reader to draw their values get appearances first, as a viewer would.
    QPDFAcroFormDocumentHelper(structure).generateAppearancesIfNeeded();
    // The first argument names the flags an annotation must have, the second those it must not
    // have. One marked both print and hidden is therefore not drawn into the page.
    QPDFPageDocumentHelper(structure).flattenAnnotations(an_print, an_invisible | an_hidden);
    // Set last, so a step that throws does not leave the document marked as flattened. Later calls
    // return the remembered answer, because the annotations can no longer be counted.
    flattened_ = true;
  }
  return had_annotations_;
}

bool CairoDocument::PacksObjects() {
  // The value may already be true through TakesPagesFrom, and then the table is not searched. A
  // search that finds nothing is remembered as false; so is the answer for a document without a
  // structure.
  if (!packs_objects_) {
    packs_objects_ = false;
    if (structure_) {
      for (const auto& [object, entry] : structure_->getXRefTable()) {
        if (entry.getType() == 2) {  // stored in an object stream
          packs_objects_ = true;
          break;
        }
      }
    }
  }
  return *packs_objects_;
}

void CairoDocument::TakesPagesFrom(CairoDocument& source) {
  // Only ever raises the answer to true. A source that does not pack leaves this document's own
  // answer as it was, even if not yet asked for.
  if (source.PacksObjects()) packs_objects_ = true;
}

// Pages with equal short content get the same stream object, so a caller that altered the returned
// stream in place would change every page using it.
QPDFObjectHandle CairoDocument::ContentStream(std::string content) {
  // Only short contents are shared: a long one is a page's own drawing, rarely repeated, and keeping it as a
  // key would hold it twice.
  constexpr std::size_t kLongestShared = 4096;
  if (content.size() > kLongestShared) return QPDFObjectHandle::newStream(&Structure(), std::move(content));
  auto known = content_streams_.find(content);
  if (known == content_streams_.end()) {
    // The stream is given a copy of the text here because the text itself is moved into the map as
    // the key on the next line.
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&Structure(), content);
    known = content_streams_.emplace(std::move(content), stream).first;
  }
  return known->second;
}

QPDFObjectHandle CairoDocument::SharedDrawingForm(const std::string& key) const {
  const auto known = shared_drawing_forms_.find(key);
  return known == shared_drawing_forms_.end() ? QPDFObjectHandle::newNull() : known->second;
}

// A form kept earlier under the same key is replaced.
void CairoDocument::KeepSharedDrawingForm(const std::string& key, QPDFObjectHandle form) {
  shared_drawing_forms_.insert_or_assign(key, std::move(form));
}

}  // namespace korvalen::engine
