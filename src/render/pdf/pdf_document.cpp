/*
 * Feeds the engine a PDF from a caller's stream, or starts an empty one, and keeps one slot per
 * page. LoadFromStream measures the stream and hands the engine a callback, and ReadBlock then
 * serves reads at whatever position the engine asks for. The slots start empty and are filled by
 * Pages. Both ways of opening begin with Close, so at most one document is open at a time.
 */
#include "render/pdf/pdf_document.h"

#include <ios>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "render/pdf/pdf_exception.h"

namespace korvalen::render {
namespace {

// Leaves the stream at its end, which is harmless because ReadBlock seeks to an absolute position
// before each read.
std::optional<unsigned long> StreamSize(std::istream& stream) {
  try {
    stream.clear();
    const std::streamoff end = stream.seekg(0, std::ios::end).tellg();
    if (stream.fail() || end < 0) return std::nullopt;
    return static_cast<unsigned long>(end);
  } catch (const std::ios_base::failure&) {
    return std::nullopt;
  }
}

}  // namespace

// Kept while the document is open: the engine reads the document through it whenever it needs to.
struct TPdfDocument::CustomLoad {
  std::istream* stream = nullptr;
  FPDF_FILEACCESS access{};

  // Succeeds only when every requested byte was read; a request without a buffer only when it asks for none.
  static int ReadBlock(void* param, unsigned long position, unsigned char* buffer, unsigned long size) {
    auto* load = static_cast<CustomLoad*>(param);
    if (buffer == nullptr) return size == 0 ? 1 : 0;
    // Subtracting avoids the wrap that position + size could suffer: with length 100 and position
    // 90, a size of 10 passes and 11 is refused.
    if (position > load->access.m_FileLen || size > load->access.m_FileLen - position) return 0;
    try {
      std::istream& stream = *load->stream;
      // An earlier short read leaves the fail bit set, and every later read would fail with it.
      stream.clear();
      stream.seekg(static_cast<std::streamoff>(position));
      stream.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(size));
      return stream.gcount() == static_cast<std::streamsize>(size) ? 1 : 0;
    } catch (...) {
      return 0;  // nothing may unwind through the engine
    }
  }
};

TPdfDocument::TPdfDocument(PdfEngine& engine) : engine_(engine) {
  engine_.EnsureLoaded();
}

TPdfDocument::~TPdfDocument() {
  try {
    Close();
  } catch (...) {
    // Only an engine shut down under an open document gets here; its pages are gone with it.
  }
}

void TPdfDocument::LoadFromStream(std::istream* stream, const std::string& password) {
  Close();
  if (stream == nullptr) return;
  auto load = std::make_unique<CustomLoad>();
  load->stream = stream;
  const std::optional<unsigned long> size = StreamSize(*stream);
  if (!size) throw EPdfException(PdfErrorMessage(FPDF_ERR_FILE));
  load->access = {*size, &CustomLoad::ReadBlock, load.get()};
  FPDF_DOCUMENT handle = Api().FPDF_LoadCustomDocument(&load->access, password.c_str());
  if (handle == nullptr) throw EPdfException(PdfErrorMessage(Api().FPDF_GetLastError()));
  // Members are set only once the engine has accepted the document, so a failed load leaves this
  // object closed.
  handle_ = handle;
  custom_load_ = std::move(load);
  const int count = Api().FPDF_GetPageCount(handle_);
  pages_.resize(count > 0 ? static_cast<size_t>(count) : 0);
}

void TPdfDocument::CreateNew() {
  Close();
  FPDF_DOCUMENT handle = Api().FPDF_CreateNewDocument();
  if (handle == nullptr) throw EPdfException(PdfErrorMessage(Api().FPDF_GetLastError()));
  handle_ = handle;
}

void TPdfDocument::AddPage(double width, double height) {
  if (handle_ == nullptr) throw EPdfException("PDF document is not open");
  // The page count is the index after the last page, so the new page is appended: with 3 pages it
  // gets index 3.
  FPDF_PAGE page = Api().FPDFPage_New(handle_, PageCount(), width, height);
  if (page == nullptr) throw EPdfException(PdfErrorMessage(Api().FPDF_GetLastError()));
  Api().FPDF_ClosePage(page);
  pages_.emplace_back();
}

TPdfPage& TPdfDocument::Pages(int index) {
  if (index < 0 || index >= PageCount())
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  std::unique_ptr<TPdfPage>& slot = pages_[static_cast<size_t>(index)];
  // If the page's constructor throws, the slot stays empty and the next call tries again.
  if (!slot) slot = std::make_unique<TPdfPage>(*this, index);
  return *slot;
}

void TPdfDocument::Close() {
  // The order matters: pages are closed while their document is still open, and the stream access
  // goes last because the engine reads through it until the document is closed.
  pages_.clear();
  if (handle_ != nullptr) Api().FPDF_CloseDocument(std::exchange(handle_, nullptr));
  custom_load_.reset();
}

}  // namespace korvalen::render
