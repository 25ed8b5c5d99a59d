// The exported C functions of the engine on poppler's GLib interface, cairo and qpdf.
#include <array>
#include <memory>

#include "document.h"
#include "document_writer.h"
#include "engine_failure.h"
#include "guarded_call.h"
#include "last_error.h"
#include "page.h"
#include "page_import.h"
#include "page_object.h"
#include "page_renderer.h"
#include "wpdfwin/fpdf_engine.h"

namespace korvalen::engine {
namespace {

// A handle is the address of the engine's own object under the interface's type. Nothing checks
// the cast back, so a handle must come from the matching function here and must not have been
// closed yet.
Document* AsDocument(FPDF_DOCUMENT handle) {
  return reinterpret_cast<Document*>(handle);
}
Page* AsPage(FPDF_PAGE handle) {
  return reinterpret_cast<Page*>(handle);
}
FormXObject* AsXObject(FPDF_XOBJECT handle) {
  return reinterpret_cast<FormXObject*>(handle);
}
PageObject* AsPageObject(FPDF_PAGEOBJECT handle) {
  return reinterpret_cast<PageObject*>(handle);
}

}  // namespace
}  // namespace korvalen::engine

using korvalen::engine::AsDocument;
using korvalen::engine::AsPage;
using korvalen::engine::AsPageObject;
using korvalen::engine::AsXObject;
using korvalen::engine::EngineFailure;
using korvalen::engine::Guarded;

// Poppler keeps no library-wide state that needs setting up or tearing down.
extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDF_InitLibrary(void) {}

extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDF_DestroyLibrary(void) {}

// Yields null on failure, with the code in the thread's last error: FPDF_ERR_FILE for a null file
// access, otherwise what Document::Load threw.
extern "C" FPDF_EXPORT FPDF_DOCUMENT FPDF_CALLCONV FPDF_LoadCustomDocument(FPDF_FILEACCESS* pFileAccess,
                                                                           FPDF_BYTESTRING password) {
  return Guarded<FPDF_DOCUMENT>(nullptr, [&] {
    if (pFileAccess == nullptr) throw korvalen::engine::EngineFailure{FPDF_ERR_FILE};
    auto document = korvalen::engine::Document::Load(*pFileAccess, password);
    // Set only after the load has succeeded, which replaces a code left by an earlier call. Most
    // other functions here leave the last error alone when they succeed.
    korvalen::engine::SetLastError(FPDF_ERR_SUCCESS);
    // release() gives up the unique_ptr's ownership; from here on only FPDF_CloseDocument frees
    // the document.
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
  // A Page keeps a plain reference to its Document, so the pages have to be closed before the
  // document is.
  delete AsDocument(document);
}

// The new document is owned by the caller just like a loaded one and is closed the same way.
extern "C" FPDF_EXPORT FPDF_DOCUMENT FPDF_CALLCONV FPDF_CreateNewDocument(void) {
  return Guarded<FPDF_DOCUMENT>(nullptr, [] {
    auto document = korvalen::engine::Document::CreateNew();
    korvalen::engine::SetLastError(FPDF_ERR_SUCCESS);
    return reinterpret_cast<FPDF_DOCUMENT>(document.release());
  });
}

extern "C" FPDF_EXPORT FPDF_PAGE FPDF_CALLCONV FPDFPage_New(FPDF_DOCUMENT document, int page_index,
                                                            double width, double height) {
  return Guarded<FPDF_PAGE>(nullptr, [&] {
    // Checked inside Guarded, so that a null document is reported as FPDF_ERR_UNKNOWN instead of
    // being dereferenced.
    if (document == nullptr) throw korvalen::engine::EngineFailure{FPDF_ERR_UNKNOWN};
    return reinterpret_cast<FPDF_PAGE>(AsDocument(document)->NewPage(page_index, width, height).release());
  });
}

extern "C" FPDF_EXPORT FPDF_PAGE FPDF_CALLCONV FPDF_LoadPage(FPDF_DOCUMENT document, int page_index) {
  return Guarded<FPDF_PAGE>(nullptr, [&] {
    if (document == nullptr) throw korvalen::engine::EngineFailure{FPDF_ERR_UNKNOWN};
    // An index without a page makes LoadPage throw FPDF_ERR_PAGE, which Guarded turns into a null
    // handle and the last error.
    return reinterpret_cast<FPDF_PAGE>(AsDocument(document)->LoadPage(page_index).release());
  });
}

extern "C" FPDF_EXPORT double FPDF_CALLCONV FPDF_GetPageWidth(FPDF_PAGE page) {
  return page == nullptr ? 0 : AsPage(page)->Width();
}

extern "C" FPDF_EXPORT double FPDF_CALLCONV FPDF_GetPageHeight(FPDF_PAGE page) {
  return page == nullptr ? 0 : AsPage(page)->Height();
}

extern "C" FPDF_EXPORT int FPDF_CALLCONV FPDF_GetPageSizeByIndex(FPDF_DOCUMENT document, int page_index,
                                                                 double* width, double* height) {
  return Guarded<int>(0, [&] {
    // All pointers are checked before any work, and the outputs are written after DisplaySize has
    // returned, so a failed call leaves both of them untouched.
    if (document == nullptr || width == nullptr || height == nullptr)
      throw korvalen::engine::EngineFailure{FPDF_ERR_UNKNOWN};
    const korvalen::engine::PageSize size = AsDocument(document)->DisplaySize(page_index);
    *width = size.width;
    *height = size.height;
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
  Guarded<int>(0, [&] {
    // On this engine the HDC parameter carries a cairo context under another type. The caller must
    // pass a cairo_t pointer; a real Windows device context would be misread.
    korvalen::engine::RenderPage(reinterpret_cast<cairo_t*>(dc), *AsPage(page),
                                 {start_x, start_y, size_x, size_y, rotate, flags});
    return 0;
  });
}

extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDF_ClosePage(FPDF_PAGE page) {
  delete AsPage(page);
}

// Makes a form for the destination document from one page of the source document. The caller owns
// the result and frees it with FPDF_CloseXObject.
extern "C" FPDF_EXPORT FPDF_XOBJECT FPDF_CALLCONV FPDF_NewXObjectFromPage(FPDF_DOCUMENT dest_doc,
                                                                          FPDF_DOCUMENT src_doc,
                                                                          int src_page_index) {
  return Guarded<FPDF_XOBJECT>(nullptr, [&] {
    if (dest_doc == nullptr || src_doc == nullptr) throw EngineFailure{FPDF_ERR_UNKNOWN};
    auto form =
        korvalen::engine::NewFormFromPage(*AsDocument(dest_doc), *AsDocument(src_doc), src_page_index);
    return reinterpret_cast<FPDF_XOBJECT>(form.release());
  });
}

extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDF_CloseXObject(FPDF_XOBJECT xobject) {
  delete AsXObject(xobject);
}

extern "C" FPDF_EXPORT FPDF_PAGEOBJECT FPDF_CALLCONV FPDF_NewFormObjectFromXObject(FPDF_XOBJECT xobject) {
  return Guarded<FPDF_PAGEOBJECT>(nullptr, [&] {
    if (xobject == nullptr) throw EngineFailure{FPDF_ERR_UNKNOWN};
    auto object = std::make_unique<korvalen::engine::PageObject>();
    // The form is read without being taken out of the X object, so one X object can serve for
    // several page objects.
    object->form = AsXObject(xobject)->form;
    return reinterpret_cast<FPDF_PAGEOBJECT>(object.release());
  });
}

extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDFPageObj_Transform(FPDF_PAGEOBJECT page_object, double a,
                                                                double b, double c, double d, double e,
                                                                double f) {
  // Transformations add up, each acting after the earlier ones, so the order of calls matters.
  // Doubling and then moving by 10 takes x = 1 to 12; moving first and then doubling takes it to
  // 22.
  if (page_object != nullptr) AsPageObject(page_object)->Transform({a, b, c, d, e, f});
}

extern "C" FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDFPageObj_SetBlendMode(FPDF_PAGEOBJECT page_object,
                                                                        FPDF_BYTESTRING blend_mode) {
  // Null arguments answer 0 without setting the last error; an exception from SetBlendMode answers
  // 0 as well but does set it.
  if (page_object == nullptr || blend_mode == nullptr) return 0;
  return Guarded<FPDF_BOOL>(0, [&] { return AsPageObject(page_object)->SetBlendMode(blend_mode) ? 1 : 0; });
}

extern "C" FPDF_EXPORT FPDF_PAGEOBJECT FPDF_CALLCONV FPDFPageObj_CreateNewRect(float x, float y, float w,
                                                                               float h) {
  return Guarded<FPDF_PAGEOBJECT>(nullptr, [&] {
    auto object = std::make_unique<korvalen::engine::PageObject>();
    // The four values are stored in the order x, y, w, h, as given and not turned into two
    // corners. Widening float to double loses nothing, so the braces accept them.
    object->rectangle = std::array<double, 4>{x, y, w, h};
    return reinterpret_cast<FPDF_PAGEOBJECT>(object.release());
  });
}

extern "C" FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDFPageObj_SetFillColor(FPDF_PAGEOBJECT page_object,
                                                                        unsigned int R, unsigned int G,
                                                                        unsigned int B, unsigned int A) {
  // The null test comes first and stops the evaluation, so a null object gives 0 without being
  // dereferenced.
  return page_object != nullptr && AsPageObject(page_object)->SetFillColor(R, G, B, A) ? 1 : 0;
}

extern "C" FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDFPath_SetDrawMode(FPDF_PAGEOBJECT path, int fillmode,
                                                                    FPDF_BOOL stroke) {
  // FPDF_BOOL is an integer type, so the comparison makes any value other than 0 count as true.
  return path != nullptr && AsPageObject(path)->SetDrawMode(fillmode, stroke != 0) ? 1 : 0;
}

// Only for objects that were never inserted. After FPDFPage_InsertObject the page owns the object,
// and destroying it here would free it twice.
extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDFPageObj_Destroy(FPDF_PAGEOBJECT page_object) {
  delete AsPageObject(page_object);
}

extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDFPage_InsertObject(FPDF_PAGE page, FPDF_PAGEOBJECT page_object) {
  // With a null page the object is not taken over and still belongs to the caller, who has to
  // destroy it.
  if (page == nullptr || page_object == nullptr) return;
  // Ownership is taken before the guarded part, so the object is freed even if the insertion
  // throws. Whether or not the insertion succeeds, the caller must not use the handle again.
  std::unique_ptr<korvalen::engine::PageObject> object(AsPageObject(page_object));
  Guarded<int>(0, [&] {
    AsPage(page)->InsertObject(std::move(object));
    return 0;
  });
}

extern "C" FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDFPage_GenerateContent(FPDF_PAGE page) {
  return Guarded<FPDF_BOOL>(0, [&] {
    if (page == nullptr) throw EngineFailure{FPDF_ERR_UNKNOWN};
    // Inserted objects reach the page's content only through this call, so it belongs after the
    // last insertion and before the document is saved.
    AsPage(page)->GenerateContent();
    return 1;
  });
}

extern "C" FPDF_EXPORT int FPDF_CALLCONV FPDFPage_Flatten(FPDF_PAGE page, int nFlag) {
  // Failure has its own value here, FLATTEN_FAIL, which keeps it apart from FLATTEN_NOTHINGTODO.
  return Guarded<int>(FLATTEN_FAIL, [&] {
    // FLAT_PRINT is the only mode accepted; any other one fails with FPDF_ERR_UNKNOWN before the
    // document is touched.
    if (page == nullptr || nFlag != FLAT_PRINT) throw EngineFailure{FPDF_ERR_UNKNOWN};
    // The page merely leads to its Document. The flattening is asked of the document without a
    // page index, so the answer is not about this page alone.
    return AsPage(page)->document().FlattenForPrint() ? FLATTEN_SUCCESS : FLATTEN_NOTHINGTODO;
  });
}

extern "C" FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDF_SaveAsCopy(FPDF_DOCUMENT document,
                                                               FPDF_FILEWRITE* pFileWrite,
                                                               unsigned long flags) {
  return Guarded<FPDF_BOOL>(0, [&] {
    if (document == nullptr || pFileWrite == nullptr) throw EngineFailure{FPDF_ERR_UNKNOWN};
    // The flags are compared as one whole value, not tested bit by bit. Anything other than
    // exactly FPDF_REMOVE_SECURITY passes false.
    korvalen::engine::SaveCopy(*AsDocument(document), *pFileWrite, flags == FPDF_REMOVE_SECURITY);
    return 1;
  });
}
