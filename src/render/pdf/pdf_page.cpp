/*
 * Wraps one engine page that is opened on demand and can be closed between uses. Drawing and the
 * page queries go through Handle, which calls Open when no engine page is held. The size is read
 * once in the constructor and outlives Close.
 */
#include "render/pdf/pdf_page.h"

#include <utility>

#include "render/pdf/pdf_document.h"
#include "render/pdf/pdf_exception.h"

namespace korvalen::render {

TPdfPage::TPdfPage(TPdfDocument& document, int index) : document_(document), index_(index) {
  const PdfEngineEntryPoints& api = document_.Api();
  // The size is asked for by index, so the page itself need not be loaded.
  if (api.FPDF_GetPageSizeByIndex(document_.Handle(), index_, &width_, &height_) == 0)
    throw EPdfException(PdfErrorMessage(api.FPDF_GetLastError()));
}

TPdfPage::~TPdfPage() {
  try {
    Close();
  } catch (...) {
    // Only an engine shut down under an open page gets here; the page went with it.
  }
}

void TPdfPage::Open() {
  const PdfEngineEntryPoints& api = document_.Api();
  FPDF_PAGE handle = api.FPDF_LoadPage(document_.Handle(), index_);
  if (handle == nullptr) throw EPdfException(PdfErrorMessage(api.FPDF_GetLastError()));
  // Set only after a successful load, so a failed one leaves the page closed and the next use
  // tries again.
  handle_ = handle;
}

bool TPdfPage::HasTransparency() {
  return document_.Api().FPDFPage_HasTransparency(Handle()) != 0;
}

int TPdfPage::Rotation() {
  return document_.Api().FPDFPage_GetRotation(Handle());
}

void TPdfPage::Draw(HDC dc, int x, int y, int width, int height, int rotation, PdfRenderOptions options) {
  document_.Api().FPDF_RenderPage(dc, Handle(), x, y, width, height, rotation, options.EngineFlags());
}

FPDF_PAGE TPdfPage::Handle() {
  if (!IsOpen()) {
    if (!document_.Active()) throw EPdfException("PDF document is not open");
    Open();
  }
  return handle_;
}

void TPdfPage::Close() {
  // The handle is cleared before the engine is called, so a second Close does nothing, even after
  // a call that threw.
  if (handle_ != nullptr) document_.Api().FPDF_ClosePage(std::exchange(handle_, nullptr));
}

}  // namespace korvalen::render
