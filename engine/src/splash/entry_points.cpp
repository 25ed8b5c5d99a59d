// The exported C functions of the Windows engine: poppler's core reads the document and its Splash
// rasteriser draws pages onto the printer's device context. GDI printers never take PDF pages as they are, so
// the page-import functions answer that they cannot, and the program draws the pages instead.
#include <Error.h>
#include <GlobalParams.h>

#include <memory>

#include "document.h"
#include "engine_failure.h"
#include "guarded_call.h"
#include "last_error.h"
#include "page_renderer.h"
#include "wpdfwin/fpdf_engine.h"

namespace korvalen::engine {
namespace {

// Handles are plain addresses of this engine's objects. The cast checks nothing, so only a handle
// from the matching load function that is still open may come in.
Document* AsDocument(FPDF_DOCUMENT handle) {
  return reinterpret_cast<Document*>(handle);
}
Page* AsPage(FPDF_PAGE handle) {
  return reinterpret_cast<Page*>(handle);
}

// The program has no console to show the reader's complaints about a damaged file on; what matters of them
// reaches it as the load's or the drawing's result.
void IgnoreReaderMessage(ErrorCategory, Goffset, const char*) {}

// The common answer of the functions this engine does not carry out: it records FPDF_ERR_UNKNOWN
// and hands back the failure value that the caller chose for its own return type.
template <typename Result>
Result NotOffered(Result result) {
  SetLastError(FPDF_ERR_UNKNOWN);
  return result;
}

}  // namespace
}  // namespace korvalen::engine

using korvalen::engine::AsDocument;
using korvalen::engine::AsPage;
using korvalen::engine::EngineFailure;
using korvalen::engine::Guarded;
using korvalen::engine::NotOffered;

extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDF_InitLibrary(void) {
  // Poppler's core relies on this global object. It is created only when missing, so a repeated
  // call keeps the one that open documents may be using.
  if (!globalParams) globalParams = std::make_unique<GlobalParams>();
  setErrorCallback(&korvalen::engine::IgnoreReaderMessage);
}

extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDF_DestroyLibrary(void) {
  // From here on loading a document fails with FPDF_ERR_UNKNOWN, until FPDF_InitLibrary has
  // created the parameters again.
  globalParams.reset();
}

// The returned document belongs to the caller until FPDF_CloseDocument. A null result leaves its
// reason in the thread's last error.
extern "C" FPDF_EXPORT FPDF_DOCUMENT FPDF_CALLCONV FPDF_LoadCustomDocument(FPDF_FILEACCESS* pFileAccess,
                                                                           FPDF_BYTESTRING password) {
  return Guarded<FPDF_DOCUMENT>(nullptr, [&] {
    if (pFileAccess == nullptr) throw EngineFailure{FPDF_ERR_FILE};
    // Loading needs the global parameters, so a call before FPDF_InitLibrary is turned away here,
    // before poppler is reached. A null file access is reported first, with its own code.
    if (!globalParams) throw EngineFailure{FPDF_ERR_UNKNOWN};
    auto document = korvalen::engine::Document::Load(*pFileAccess, password);
    // Reached only when the load did not throw; it replaces whatever code an earlier call left on
    // this thread.
    korvalen::engine::SetLastError(FPDF_ERR_SUCCESS);
    return reinterpret_cast<FPDF_DOCUMENT>(document.release());
  });
}

extern "C" FPDF_EXPORT unsigned long FPDF_CALLCONV FPDF_GetLastError(void) {
  return korvalen::engine::LastError();
}

extern "C" FPDF_EXPORT int FPDF_CALLCONV FPDF_GetPageCount(FPDF_DOCUMENT document) {
  // A null document has no pages, and asking does not change the last error.
  return document == nullptr ? 0 : AsDocument(document)->PageCount();
}

extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDF_CloseDocument(FPDF_DOCUMENT document) {
  delete AsDocument(document);
}

extern "C" FPDF_EXPORT FPDF_PAGE FPDF_CALLCONV FPDF_LoadPage(FPDF_DOCUMENT document, int page_index) {
  return Guarded<FPDF_PAGE>(nullptr, [&] {
    if (document == nullptr) throw EngineFailure{FPDF_ERR_UNKNOWN};
    // Ownership passes to the caller, who gives the page back with FPDF_ClosePage. For a missing
    // page LoadPage throws FPDF_ERR_PAGE and the caller gets null.
    return reinterpret_cast<FPDF_PAGE>(AsDocument(document)->LoadPage(page_index).release());
  });
}

extern "C" FPDF_EXPORT double FPDF_CALLCONV FPDF_GetPageWidth(FPDF_PAGE page) {
  // Width, height and rotation are plain fields of this engine's Page, so reading them cannot
  // throw and needs no Guarded.
  return page == nullptr ? 0 : AsPage(page)->size.width;
}

extern "C" FPDF_EXPORT double FPDF_CALLCONV FPDF_GetPageHeight(FPDF_PAGE page) {
  return page == nullptr ? 0 : AsPage(page)->size.height;
}

extern "C" FPDF_EXPORT int FPDF_CALLCONV FPDF_GetPageSizeByIndex(FPDF_DOCUMENT document, int page_index,
                                                                 double* width, double* height) {
  return Guarded<int>(0, [&] {
    // Checking everything first means that a failed call writes neither output; both are set
    // together after DisplaySize has returned.
    if (document == nullptr || width == nullptr || height == nullptr) throw EngineFailure{FPDF_ERR_UNKNOWN};
    const korvalen::engine::PageSize size = AsDocument(document)->DisplaySize(page_index);
    *width = size.width;
    *height = size.height;
    return 1;
  });
}

// Pages are drawn as opaque pixels on white, so nothing beneath them shows through.
extern "C" FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDFPage_HasTransparency(FPDF_PAGE) {
  return 0;
}

extern "C" FPDF_EXPORT int FPDF_CALLCONV FPDFPage_GetRotation(FPDF_PAGE page) {
  return page == nullptr ? 0 : AsPage(page)->rotation;
}

extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDF_RenderPage(HDC dc, FPDF_PAGE page, int start_x, int start_y,
                                                          int size_x, int size_y, int rotate, int flags) {
  if (page == nullptr) return;
  Guarded<int>(0, [&] {
    // The device context goes on as the HDC it is, with no cast to another type. An exception ends
    // the drawing and is seen only through FPDF_GetLastError, as the function has no result.
    korvalen::engine::RenderPage(dc, *AsPage(page), {start_x, start_y, size_x, size_y, rotate, flags});
    return 0;
  });
}

extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDF_ClosePage(FPDF_PAGE page) {
  delete AsPage(page);
}

// This and the functions below exist so that the program finds the same set of exports in this
// engine; those with a result report failure through NotOffered.
extern "C" FPDF_EXPORT FPDF_DOCUMENT FPDF_CALLCONV FPDF_CreateNewDocument(void) {
  return NotOffered<FPDF_DOCUMENT>(nullptr);
}

extern "C" FPDF_EXPORT FPDF_PAGE FPDF_CALLCONV FPDFPage_New(FPDF_DOCUMENT, int, double, double) {
  return NotOffered<FPDF_PAGE>(nullptr);
}

extern "C" FPDF_EXPORT FPDF_XOBJECT FPDF_CALLCONV FPDF_NewXObjectFromPage(FPDF_DOCUMENT, FPDF_DOCUMENT, int) {
  return NotOffered<FPDF_XOBJECT>(nullptr);
}

// FPDF_NewXObjectFromPage gives nothing but null here, so there is no object to free.
extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDF_CloseXObject(FPDF_XOBJECT) {}

extern "C" FPDF_EXPORT FPDF_PAGEOBJECT FPDF_CALLCONV FPDF_NewFormObjectFromXObject(FPDF_XOBJECT) {
  return NotOffered<FPDF_PAGEOBJECT>(nullptr);
}

// With no result to report a failure through, this does nothing and leaves the last error as it
// is.
extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDFPageObj_Transform(FPDF_PAGEOBJECT, double, double, double,
                                                                double, double, double) {}

extern "C" FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDFPageObj_SetBlendMode(FPDF_PAGEOBJECT, FPDF_BYTESTRING) {
  return NotOffered<FPDF_BOOL>(0);
}

// No page object is ever created in this engine, which is why the functions that take one can
// ignore their arguments.
extern "C" FPDF_EXPORT FPDF_PAGEOBJECT FPDF_CALLCONV FPDFPageObj_CreateNewRect(float, float, float, float) {
  return NotOffered<FPDF_PAGEOBJECT>(nullptr);
}

extern "C" FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDFPageObj_SetFillColor(FPDF_PAGEOBJECT, unsigned int,
                                                                        unsigned int, unsigned int,
                                                                        unsigned int) {
  return NotOffered<FPDF_BOOL>(0);
}

extern "C" FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDFPath_SetDrawMode(FPDF_PAGEOBJECT, int, FPDF_BOOL) {
  return NotOffered<FPDF_BOOL>(0);
}

extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDFPageObj_Destroy(FPDF_PAGEOBJECT) {}

// Nothing is taken over, unlike in an engine that offers insertion, but there is no object from
// this engine that could be lost.
extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDFPage_InsertObject(FPDF_PAGE, FPDF_PAGEOBJECT) {}

extern "C" FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDFPage_GenerateContent(FPDF_PAGE) {
  return NotOffered<FPDF_BOOL>(0);
}

extern "C" FPDF_EXPORT int FPDF_CALLCONV FPDFPage_Flatten(FPDF_PAGE, int) {
  // FLATTEN_FAIL, not FLATTEN_NOTHINGTODO, tells the caller that the page was not dealt with at
  // all.
  return NotOffered<int>(FLATTEN_FAIL);
}

extern "C" FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDF_SaveAsCopy(FPDF_DOCUMENT, FPDF_FILEWRITE*,
                                                               unsigned long) {
  // The writer is never called, so the caller's output stays empty, and 0 tells it so.
  return NotOffered<FPDF_BOOL>(0);
}
