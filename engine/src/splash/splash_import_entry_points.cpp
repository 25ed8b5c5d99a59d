// The exported C functions of the Windows engine for placing pages of one document on the pages of another.
// GDI printers never take PDF pages as they are, so these answer that they cannot, and the program draws the
// pages instead.
#include "common/last_error.h"
#include "wpdfwin/fpdf_engine.h"

namespace korvalen::engine {
namespace {

// Records the failure before handing back the value given, so a caller that gets null or 0 and
// then asks for the last error finds one set by this call and not one left over from an earlier
// call. The callers name Result explicitly, which gives nullptr or 0 the return type of the
// exported function.
template <typename Result>
Result NotOffered(Result result) {
  SetLastError(FPDF_ERR_UNKNOWN);
  return result;
}

}  // namespace
}  // namespace korvalen::engine

using korvalen::engine::NotOffered;

extern "C" FPDF_EXPORT FPDF_DOCUMENT FPDF_CALLCONV FPDF_CreateNewDocument(void) {
  return NotOffered<FPDF_DOCUMENT>(nullptr);
}

extern "C" FPDF_EXPORT FPDF_PAGE FPDF_CALLCONV FPDFPage_New(FPDF_DOCUMENT, int, double, double) {
  return NotOffered<FPDF_PAGE>(nullptr);
}

extern "C" FPDF_EXPORT FPDF_XOBJECT FPDF_CALLCONV FPDF_NewXObjectFromPage(FPDF_DOCUMENT, FPDF_DOCUMENT, int) {
  return NotOffered<FPDF_XOBJECT>(nullptr);
}

// No XObject is ever handed out by FPDF_NewXObjectFromPage, so there is nothing to release, and
// the last error stays as it was.
extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDF_CloseXObject(FPDF_XOBJECT) {}

extern "C" FPDF_EXPORT FPDF_PAGEOBJECT FPDF_CALLCONV FPDF_NewFormObjectFromXObject(FPDF_XOBJECT) {
  return NotOffered<FPDF_PAGEOBJECT>(nullptr);
}

// With no result to return, this also leaves the last error alone; the calls that would have made
// the object have already reported the failure.
extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDFPageObj_Transform(FPDF_PAGEOBJECT, double, double, double,
                                                                double, double, double) {}

extern "C" FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDFPageObj_SetBlendMode(FPDF_PAGEOBJECT, FPDF_BYTESTRING) {
  return NotOffered<FPDF_BOOL>(0);
}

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

// Neither function that makes page objects here returns one, so there is nothing to free.
extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDFPageObj_Destroy(FPDF_PAGEOBJECT) {}

extern "C" FPDF_EXPORT void FPDF_CALLCONV FPDFPage_InsertObject(FPDF_PAGE, FPDF_PAGEOBJECT) {}

extern "C" FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDFPage_GenerateContent(FPDF_PAGE) {
  return NotOffered<FPDF_BOOL>(0);
}

// Failure is told by one of this function's own result codes, not by an FPDF_BOOL.
extern "C" FPDF_EXPORT int FPDF_CALLCONV FPDFPage_Flatten(FPDF_PAGE, int) {
  return NotOffered<int>(FLATTEN_FAIL);
}

// The writer is not called, so a refused save produces no output at all.
extern "C" FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDF_SaveAsCopy(FPDF_DOCUMENT, FPDF_FILEWRITE*,
                                                               unsigned long) {
  return NotOffered<FPDF_BOOL>(0);
}
