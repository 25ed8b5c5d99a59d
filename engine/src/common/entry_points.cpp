// The exported C functions that both engines answer alike: loading and closing documents and pages, their
// sizes and turns, drawing, and the thread's last error. Each engine adds its own (engine_backend.h, and the
// page-import functions in its folder).
#include <memory>

#include "common/engine_backend.h"
#include "common/engine_document.h"
#include "common/engine_failure.h"
#include "common/engine_page.h"
#include "common/entry_point_handles.h"
#include "common/guarded_call.h"
#include "common/last_error.h"
#include "common/page_size.h"
#include "wpdfwin/fpdf_engine.h"

using korvalen::engine::AsDocument;
using korvalen::engine::AsPage;
using korvalen::engine::EngineFailure;
using korvalen::engine::Guarded;
using korvalen::engine::Required;

extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDF_InitLibrary(void) {
  korvalen::engine::StartEngine();
}

extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDF_DestroyLibrary(void) {
  korvalen::engine::StopEngine();
}

// The caller owns the returned document and ends it with FPDF_CloseDocument. On failure it gets
// null, and the reason waits in FPDF_GetLastError on the same thread.
extern "C" FPDF_EXPORT FPDF_DOCUMENT FPDF_CALLCONV FPDF_LoadCustomDocument(FPDF_FILEACCESS* pFileAccess,
                                                                           FPDF_BYTESTRING password) {
  return Guarded<FPDF_DOCUMENT>(nullptr, [&] {
    if (pFileAccess == nullptr) throw EngineFailure{FPDF_ERR_FILE};
    auto document = korvalen::engine::OpenDocument(*pFileAccess, password);
    // Clears a code left by an earlier failure on this thread. Guarded itself records nothing on
    // success, so the last error means something only after a call that reported failure.
    korvalen::engine::SetLastError(FPDF_ERR_SUCCESS);
    return korvalen::engine::DocumentHandle(std::move(document));
  });
}

extern "C" FPDF_EXPORT unsigned long FPDF_CALLCONV FPDF_GetLastError(void) {
  return korvalen::engine::LastError();
}

extern "C" FPDF_EXPORT int FPDF_CALLCONV FPDF_GetPageCount(FPDF_DOCUMENT document) {
  // Null counts as a document without pages; this path does not touch the last error.
  return document == nullptr ? 0 : AsDocument(document)->PageCount();
}

extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDF_CloseDocument(FPDF_DOCUMENT document) {
  delete AsDocument(document);
}

extern "C" FPDF_EXPORT FPDF_PAGE FPDF_CALLCONV FPDF_LoadPage(FPDF_DOCUMENT document, int page_index) {
  return Guarded<FPDF_PAGE>(nullptr, [&] {
    // The page handle belongs to the caller until FPDF_ClosePage deletes the page behind it.
    return korvalen::engine::PageHandle(Required(AsDocument(document)).LoadPage(page_index));
  });
}

extern "C" FPDF_EXPORT double FPDF_CALLCONV FPDF_GetPageWidth(FPDF_PAGE page) {
  return page == nullptr ? 0 : AsPage(page)->Size().width;
}

extern "C" FPDF_EXPORT double FPDF_CALLCONV FPDF_GetPageHeight(FPDF_PAGE page) {
  return page == nullptr ? 0 : AsPage(page)->Size().height;
}

extern "C" FPDF_EXPORT int FPDF_CALLCONV FPDF_GetPageSizeByIndex(FPDF_DOCUMENT document, int page_index,
                                                                 double* width, double* height) {
  return Guarded<int>(0, [&] {
    // The document and both output pointers pass through Required before the size is looked up,
    // and the outputs are written only once DisplaySize has returned. A failure there leaves the
    // caller's width and height as they were.
    korvalen::engine::EngineDocument& open = Required(AsDocument(document));
    double& width_out = Required(width);
    double& height_out = Required(height);
    const korvalen::engine::PageSize size = open.DisplaySize(page_index);
    width_out = size.width;
    height_out = size.height;
    return 1;
  });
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
  // The function returns nothing, so the int is only there to give Guarded a result type. A
  // drawing that throws shows solely in the thread's last error, while a null page returns above
  // without setting one.
  Guarded<int>(0, [&] {
    AsPage(page)->Render(dc, {start_x, start_y, size_x, size_y, rotate, flags});
    return 0;
  });
}

extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDF_ClosePage(FPDF_PAGE page) {
  // Deleting null does nothing, so a handle from a failed load may be passed here.
  delete AsPage(page);
}
