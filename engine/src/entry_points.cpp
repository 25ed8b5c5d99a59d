// The exported C functions: each turns the engine's exceptions into the thread's last error, since nothing
// may unwind into a caller that only knows the C interface.
#include <memory>

#include "document.h"
#include "engine_failure.h"
#include "last_error.h"
#include "page.h"
#include "page_renderer.h"
#include "wpdfwin/fpdf_engine.h"

namespace korvalen::engine {
namespace {

template <typename Result, typename Body>
Result Guarded(Result on_failure, Body body) noexcept {
  try {
    return body();
  } catch (const EngineFailure& failure) {
    SetLastError(failure.code);
  } catch (...) {
    SetLastError(FPDF_ERR_UNKNOWN);
  }
  return on_failure;
}

Document* AsDocument(FPDF_DOCUMENT handle) {
  return reinterpret_cast<Document*>(handle);
}
Page* AsPage(FPDF_PAGE handle) {
  return reinterpret_cast<Page*>(handle);
}

}  // namespace
}  // namespace korvalen::engine

using korvalen::engine::AsDocument;
using korvalen::engine::AsPage;
using korvalen::engine::Guarded;

// Poppler keeps no library-wide state that needs setting up or tearing down.
extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDF_InitLibrary(void) {}

extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDF_DestroyLibrary(void) {}

extern "C" FPDF_EXPORT FPDF_DOCUMENT FPDF_CALLCONV FPDF_LoadCustomDocument(FPDF_FILEACCESS* pFileAccess,
                                                                           FPDF_BYTESTRING password) {
  return Guarded<FPDF_DOCUMENT>(nullptr, [&] {
    if (pFileAccess == nullptr) throw korvalen::engine::EngineFailure{FPDF_ERR_FILE};
    auto document = korvalen::engine::Document::Load(*pFileAccess, password);
    korvalen::engine::SetLastError(FPDF_ERR_SUCCESS);
    return reinterpret_cast<FPDF_DOCUMENT>(document.release());
  });
}

extern "C" FPDF_EXPORT unsigned long FPDF_CALLCONV FPDF_GetLastError(void) {
  return korvalen::engine::LastError();
}

extern "C" FPDF_EXPORT int FPDF_CALLCONV FPDF_GetPageCount(FPDF_DOCUMENT document) {
  return document == nullptr ? 0 : AsDocument(document)->PageCount();
}

extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDF_CloseDocument(FPDF_DOCUMENT document) {
  delete AsDocument(document);
}

extern "C" FPDF_EXPORT FPDF_PAGE FPDF_CALLCONV FPDF_LoadPage(FPDF_DOCUMENT document, int page_index) {
  return Guarded<FPDF_PAGE>(nullptr, [&] {
    if (document == nullptr) throw korvalen::engine::EngineFailure{FPDF_ERR_UNKNOWN};
    return reinterpret_cast<FPDF_PAGE>(AsDocument(document)->LoadPage(page_index).release());
  });
}

extern "C" FPDF_EXPORT double FPDF_CALLCONV FPDF_GetPageWidth(FPDF_PAGE page) {
  return page == nullptr ? 0 : AsPage(page)->Width();
}

extern "C" FPDF_EXPORT double FPDF_CALLCONV FPDF_GetPageHeight(FPDF_PAGE page) {
  return page == nullptr ? 0 : AsPage(page)->Height();
}

extern "C" FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDFPage_HasTransparency(FPDF_PAGE page) {
  return page != nullptr && AsPage(page)->HasTransparency() ? 1 : 0;
}

extern "C" FPDF_EXPORT int FPDF_CALLCONV FPDFPage_GetRotation(FPDF_PAGE page) {
  return page == nullptr ? 0 : AsPage(page)->Rotation();
}

extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDF_RenderPage(HDC dc, FPDF_PAGE page, int start_x, int start_y,
                                                          int size_x, int size_y, int rotate, int flags) {
  if (page == nullptr) return;
  Guarded<int>(0, [&] {
    korvalen::engine::RenderPage(reinterpret_cast<cairo_t*>(dc), *AsPage(page),
                                 {start_x, start_y, size_x, size_y, rotate, flags});
    return 0;
  });
}

extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDF_ClosePage(FPDF_PAGE page) {
  delete AsPage(page);
}
