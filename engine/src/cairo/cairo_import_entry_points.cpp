// The exported C functions of the Linux engine that place pages of one document on the pages of another,
// on qpdf: new documents and pages, forms made from pages, and writing the result.
#include <array>
#include <memory>
#include <utility>

#include "cairo/cairo_document.h"
#include "cairo/cairo_document_writer.h"
#include "cairo/cairo_page.h"
#include "cairo/cairo_page_import.h"
#include "cairo/cairo_page_object.h"
#include "common/engine_failure.h"
#include "common/entry_point_handles.h"
#include "common/guarded_call.h"
#include "common/last_error.h"
#include "wpdfwin/fpdf_engine.h"

namespace korvalen::engine {
namespace {

// Every document and page that this library hands out is the Linux engine's.
CairoDocument& RequiredDocument(FPDF_DOCUMENT handle) {
  return static_cast<CairoDocument&>(Required(AsDocument(handle)));
}
// The cast does not check the type, so it holds only for handles that this engine made.
CairoPage& RequiredPage(FPDF_PAGE handle) {
  return static_cast<CairoPage&>(Required(AsPage(handle)));
}
// A plain reinterpretation without a check: null stays null, and callers test it or pass it on to
// Required.
FormXObject* AsXObject(FPDF_XOBJECT handle) {
  return reinterpret_cast<FormXObject*>(handle);
}
PageObject* AsPageObject(FPDF_PAGEOBJECT handle) {
  return reinterpret_cast<PageObject*>(handle);
}

}  // namespace
}  // namespace korvalen::engine

using korvalen::engine::AsPageObject;
using korvalen::engine::AsXObject;
using korvalen::engine::EngineFailure;
using korvalen::engine::Guarded;
using korvalen::engine::Required;
using korvalen::engine::RequiredDocument;
using korvalen::engine::RequiredPage;

extern "C" FPDF_EXPORT FPDF_DOCUMENT FPDF_CALLCONV FPDF_CreateNewDocument(void) {
  return Guarded<FPDF_DOCUMENT>(nullptr, [] {
    auto document = korvalen::engine::CairoDocument::CreateNew();
    // Reached only when CreateNew has returned, so a failure is not covered by a success code.
    korvalen::engine::SetLastError(FPDF_ERR_SUCCESS);
    return korvalen::engine::DocumentHandle(std::move(document));
  });
}

extern "C" FPDF_EXPORT FPDF_PAGE FPDF_CALLCONV FPDFPage_New(FPDF_DOCUMENT document, int page_index,
                                                            double width, double height) {
  return Guarded<FPDF_PAGE>(nullptr, [&] {
    // The page keeps a reference to its document, so its handle must not be used once the document
    // is closed.
    return korvalen::engine::PageHandle(RequiredDocument(document).NewPage(page_index, width, height));
  });
}

extern "C" FPDF_EXPORT FPDF_XOBJECT FPDF_CALLCONV FPDF_NewXObjectFromPage(FPDF_DOCUMENT dest_doc,
                                                                          FPDF_DOCUMENT src_doc,
                                                                          int src_page_index) {
  return Guarded<FPDF_XOBJECT>(nullptr, [&] {
    korvalen::engine::CairoDocument& destination = RequiredDocument(dest_doc);
    korvalen::engine::CairoDocument& source = RequiredDocument(src_doc);
    auto form = korvalen::engine::NewFormFromPage(destination, source, src_page_index);
    // Ownership passes to the caller here, who gives the form back through FPDF_CloseXObject.
    return reinterpret_cast<FPDF_XOBJECT>(form.release());
  });
}

extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDF_CloseXObject(FPDF_XOBJECT xobject) {
  // Deleting null does nothing, so a null handle needs no test.
  delete AsXObject(xobject);
}

extern "C" FPDF_EXPORT FPDF_PAGEOBJECT FPDF_CALLCONV FPDF_NewFormObjectFromXObject(FPDF_XOBJECT xobject) {
  return Guarded<FPDF_PAGEOBJECT>(nullptr, [&] {
    auto object = std::make_unique<korvalen::engine::PageObject>();
    // Takes the form and leaves the XObject with the caller, who still has to close it. One
    // XObject can thus serve for many page objects, such as the same page placed several times.
    object->form = Required(AsXObject(xobject)).form;
    return reinterpret_cast<FPDF_PAGEOBJECT>(object.release());
  });
}

extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDFPageObj_Transform(FPDF_PAGEOBJECT page_object, double a,
                                                                double b, double c, double d, double e,
                                                                double f) {
  // The six numbers stand in the order of PDF's cm operator: a point goes to (a*x + c*y + e, b*x +
  // d*y + f). With 0.5, 0, 0, 0.5, 100, 0 the point (200, 40) lands on (200, 20).
  if (page_object != nullptr) AsPageObject(page_object)->Transform({a, b, c, d, e, f});
}

extern "C" FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDFPageObj_SetBlendMode(FPDF_PAGEOBJECT page_object,
                                                                        FPDF_BYTESTRING blend_mode) {
  if (page_object == nullptr || blend_mode == nullptr) return 0;
  // GenerateContent writes the name after /BM in a graphics state dictionary, so a name that
  // SetBlendMode accepts has to be a plain PDF name such as Multiply.
  return Guarded<FPDF_BOOL>(0, [&] { return AsPageObject(page_object)->SetBlendMode(blend_mode) ? 1 : 0; });
}

extern "C" FPDF_EXPORT FPDF_PAGEOBJECT FPDF_CALLCONV FPDFPageObj_CreateNewRect(float x, float y, float w,
                                                                               float h) {
  return Guarded<FPDF_PAGEOBJECT>(nullptr, [&] {
    auto object = std::make_unique<korvalen::engine::PageObject>();
    // Origin and size, as PDF's re operator takes them: 10, 20, 100, 50 reaches to 110, 70. A set
    // rectangle also makes GenerateContent ignore the object's form, and it paints nothing until
    // the object is marked as filled.
    object->rectangle = std::array<double, 4>{x, y, w, h};
    return reinterpret_cast<FPDF_PAGEOBJECT>(object.release());
  });
}

extern "C" FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDFPageObj_SetFillColor(FPDF_PAGEOBJECT page_object,
                                                                        unsigned int R, unsigned int G,
                                                                        unsigned int B, unsigned int A) {
  // The conditional applies to the whole && expression, so a null handle and a refused colour both
  // give 0.
  return page_object != nullptr && AsPageObject(page_object)->SetFillColor(R, G, B, A) ? 1 : 0;
}

extern "C" FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDFPath_SetDrawMode(FPDF_PAGEOBJECT path, int fillmode,
                                                                    FPDF_BOOL stroke) {
  // An FPDF_BOOL is an integer, so anything but 0 counts as a request to stroke.
  return path != nullptr && AsPageObject(path)->SetDrawMode(fillmode, stroke != 0) ? 1 : 0;
}

// For objects that were not inserted. FPDFPage_InsertObject takes ownership, and destroying an
// object after that would free it twice.
extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDFPageObj_Destroy(FPDF_PAGEOBJECT page_object) {
  delete AsPageObject(page_object);
}

extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDFPage_InsertObject(FPDF_PAGE page, FPDF_PAGEOBJECT page_object) {
  if (page == nullptr || page_object == nullptr) return;
  // Ownership is taken before the page is looked up, so the object is freed even if that or the
  // insertion throws. With a null page the function has already returned, and the object still
  // belongs to the caller.
  std::unique_ptr<korvalen::engine::PageObject> object(AsPageObject(page_object));
  Guarded<int>(0, [&] {
    RequiredPage(page).InsertObject(std::move(object));
    return 0;
  });
}

// Inserted objects wait in a list on the page until this call writes them into the document's
// structure, so it has to come before FPDF_SaveAsCopy for them to be in the copy.
extern "C" FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDFPage_GenerateContent(FPDF_PAGE page) {
  return Guarded<FPDF_BOOL>(0, [&] {
    RequiredPage(page).GenerateContent();
    return 1;
  });
}

extern "C" FPDF_EXPORT int FPDF_CALLCONV FPDFPage_Flatten(FPDF_PAGE page, int nFlag) {
  return Guarded<int>(FLATTEN_FAIL, [&] {
    if (nFlag != FLAT_PRINT) throw EngineFailure{FPDF_ERR_UNKNOWN};
    // The page only leads to its document: the whole document is flattened at once. Calls for its
    // other pages do no further work and return the same answer as the first.
    return RequiredPage(page).document().FlattenForPrint() ? FLATTEN_SUCCESS : FLATTEN_NOTHINGTODO;
  });
}

extern "C" FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDF_SaveAsCopy(FPDF_DOCUMENT document,
                                                               FPDF_FILEWRITE* pFileWrite,
                                                               unsigned long flags) {
  return Guarded<FPDF_BOOL>(0, [&] {
    korvalen::engine::CairoDocument& copied = RequiredDocument(document);
    // The flags are compared as a whole, so encryption is dropped only for exactly
    // FPDF_REMOVE_SECURITY and kept for other values.
    korvalen::engine::SaveCopy(copied, Required(pFileWrite), flags == FPDF_REMOVE_SECURITY);
    return 1;
  });
}
