// The C entry points of the PDF engine library "wpdfwin.lib": the PDFium programming interface (the subset
// that the printing road uses). The device context of FPDF_RenderPage is the printer's GDI context on Windows
// and a cairo context elsewhere.
#ifndef KORVALEN_WPDFWIN_FPDF_ENGINE_H_
#define KORVALEN_WPDFWIN_FPDF_ENGINE_H_

#if defined(_WIN32)
#include <windows.h>
#define FPDF_CALLCONV __stdcall
#else
#define FPDF_CALLCONV
#endif

#if defined(KORVALEN_BUILDING_WPDFWIN) && defined(_WIN32)
#define FPDF_EXPORT __declspec(dllexport)
#elif defined(KORVALEN_BUILDING_WPDFWIN)
#define FPDF_EXPORT __attribute__((visibility("default")))
#else
#define FPDF_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct fpdf_document_t__* FPDF_DOCUMENT;
typedef struct fpdf_page_t__* FPDF_PAGE;
typedef struct fpdf_xobject_t__* FPDF_XOBJECT;
typedef struct fpdf_pageobject_t__* FPDF_PAGEOBJECT;
typedef int FPDF_BOOL;
typedef const char* FPDF_BYTESTRING;

#if !defined(_WIN32)
// The device context: the caller's cairo_t*, spelt without cairo's header.
typedef struct _cairo* HDC;
#endif

// Error codes of FPDF_GetLastError.
#define FPDF_ERR_SUCCESS 0
#define FPDF_ERR_UNKNOWN 1
#define FPDF_ERR_FILE 2
#define FPDF_ERR_FORMAT 3
#define FPDF_ERR_PASSWORD 4
#define FPDF_ERR_SECURITY 5
#define FPDF_ERR_PAGE 6

// Flags of FPDF_SaveAsCopy.
#define FPDF_INCREMENTAL 1
#define FPDF_NO_INCREMENTAL 2
#define FPDF_REMOVE_SECURITY 3

// Flags and results of FPDFPage_Flatten.
#define FLAT_NORMALDISPLAY 0
#define FLAT_PRINT 1
#define FLATTEN_FAIL 0
#define FLATTEN_SUCCESS 1
#define FLATTEN_NOTHINGTODO 2

// Flags of FPDF_RenderPage.
#define FPDF_ANNOT 0x01
#define FPDF_LCD_TEXT 0x02
#define FPDF_NO_NATIVETEXT 0x04
#define FPDF_GRAYSCALE 0x08
#define FPDF_REVERSE_BYTE_ORDER 0x10
#define FPDF_NO_CATCH 0x100
#define FPDF_RENDER_LIMITEDIMAGECACHE 0x200
#define FPDF_RENDER_FORCEHALFTONE 0x400
#define FPDF_PRINTING 0x800

// A block reader over the document's bytes. m_GetBlock copies `size` bytes from `position` into `pBuf` and
// returns non-zero only when all of them were read.
typedef struct {
  unsigned long m_FileLen;
  int (*m_GetBlock)(void* param, unsigned long position, unsigned char* pBuf, unsigned long size);
  void* m_Param;
} FPDF_FILEACCESS;

// A block writer for FPDF_SaveAsCopy: WriteBlock takes `size` bytes and returns non-zero when it kept them.
typedef struct FPDF_FILEWRITE_ {
  int version;
  int (*WriteBlock)(struct FPDF_FILEWRITE_* pThis, const void* pData, unsigned long size);
} FPDF_FILEWRITE;

FPDF_EXPORT void FPDF_CALLCONV FPDF_InitLibrary(void);
FPDF_EXPORT void FPDF_CALLCONV FPDF_DestroyLibrary(void);

// NULL on failure; FPDF_GetLastError then tells why. `password` may be NULL or empty.
FPDF_EXPORT FPDF_DOCUMENT FPDF_CALLCONV FPDF_LoadCustomDocument(FPDF_FILEACCESS* pFileAccess,
                                                                FPDF_BYTESTRING password);
// The error of the last failed call on the calling thread.
FPDF_EXPORT unsigned long FPDF_CALLCONV FPDF_GetLastError(void);
FPDF_EXPORT int FPDF_CALLCONV FPDF_GetPageCount(FPDF_DOCUMENT document);
FPDF_EXPORT void FPDF_CALLCONV FPDF_CloseDocument(FPDF_DOCUMENT document);
// A new document without pages, closed with FPDF_CloseDocument. Its pages take page objects and are saved
// with FPDF_SaveAsCopy; unlike PDFium's, they are not drawn by FPDF_RenderPage (it draws nothing for them).
FPDF_EXPORT FPDF_DOCUMENT FPDF_CALLCONV FPDF_CreateNewDocument(void);
// A new empty page of `width` x `height` points put before page `page_index` (the page count or more puts it
// last), closed with FPDF_ClosePage. NULL with FPDF_ERR_PAGE for a size that is not positive and finite.
FPDF_EXPORT FPDF_PAGE FPDF_CALLCONV FPDFPage_New(FPDF_DOCUMENT document, int page_index, double width,
                                                 double height);

// `page_index` is 0-based; NULL (FPDF_ERR_PAGE) when there is no such page.
FPDF_EXPORT FPDF_PAGE FPDF_CALLCONV FPDF_LoadPage(FPDF_DOCUMENT document, int page_index);
// The page size in points as displayed, that is after the page's own /Rotate.
FPDF_EXPORT double FPDF_CALLCONV FPDF_GetPageWidth(FPDF_PAGE page);
FPDF_EXPORT double FPDF_CALLCONV FPDF_GetPageHeight(FPDF_PAGE page);
// The same size without loading the page for drawing (the renderer is asked only when the page's boxes or
// rotation are out of the ordinary). Non-zero on success; zero with FPDF_ERR_PAGE when there is no such page.
FPDF_EXPORT int FPDF_CALLCONV FPDF_GetPageSizeByIndex(FPDF_DOCUMENT document, int page_index, double* width,
                                                      double* height);
FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDFPage_HasTransparency(FPDF_PAGE page);
// The page's /Rotate in quarter turns clockwise, 0 to 3.
FPDF_EXPORT int FPDF_CALLCONV FPDFPage_GetRotation(FPDF_PAGE page);
// Draws the page into the rectangle (start_x, start_y, size_x, size_y) of the device context, in its current
// user units, turned by `rotate` quarter turns clockwise. The context's state is left as it was found.
FPDF_EXPORT void FPDF_CALLCONV FPDF_RenderPage(HDC dc, FPDF_PAGE page, int start_x, int start_y, int size_x,
                                               int size_y, int rotate, int flags);
FPDF_EXPORT void FPDF_CALLCONV FPDF_ClosePage(FPDF_PAGE page);

// Page import: pages of one document placed on the pages of another as their own content, not redrawn.
// Each call that fails sets FPDF_GetLastError. The Windows engine draws pages only: there these functions
// fail (FPDF_ERR_UNKNOWN) or do nothing.

// A form XObject in `dest_doc` that draws page `src_page_index` of `src_doc` as a viewer shows it: its crop
// box, turned by its /Rotate, from (0, 0) to (FPDF_GetPageWidth, FPDF_GetPageHeight) of the space it is
// drawn in. Content and resources are the page's own, copied without being decoded; annotations are not
// part of it (FPDFPage_Flatten first). `src_doc` must stay open until `dest_doc` has been saved. NULL when
// either document's structure cannot be read (FPDF_ERR_FORMAT) or there is no such page (FPDF_ERR_PAGE).
FPDF_EXPORT FPDF_XOBJECT FPDF_CALLCONV FPDF_NewXObjectFromPage(FPDF_DOCUMENT dest_doc, FPDF_DOCUMENT src_doc,
                                                               int src_page_index);
FPDF_EXPORT void FPDF_CALLCONV FPDF_CloseXObject(FPDF_XOBJECT xobject);
// A page object that draws the form with the identity matrix; the form object stays the XObject's own.
FPDF_EXPORT FPDF_PAGEOBJECT FPDF_CALLCONV FPDF_NewFormObjectFromXObject(FPDF_XOBJECT xobject);
// Applies (a b c d e f) after the object's present matrix, in PDF's order of matrix products.
FPDF_EXPORT void FPDF_CALLCONV FPDFPageObj_Transform(FPDF_PAGEOBJECT page_object, double a, double b,
                                                     double c, double d, double e, double f);
// One of PDF's blend modes by name without the slash ("Luminosity"); the object is drawn with it. FALSE for
// any other name.
FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDFPageObj_SetBlendMode(FPDF_PAGEOBJECT page_object,
                                                             FPDF_BYTESTRING blend_mode);
// For an object that was never inserted into a page.
FPDF_EXPORT void FPDF_CALLCONV FPDFPageObj_Destroy(FPDF_PAGEOBJECT page_object);

// Fill modes of FPDFPath_SetDrawMode.
#define FPDF_FILLMODE_NONE 0
#define FPDF_FILLMODE_ALTERNATE 1
#define FPDF_FILLMODE_WINDING 2

// A rectangle path object at (x, y) of `w` x `h` in the space it is placed in, neither filled nor stroked
// until FPDFPath_SetDrawMode says so; black until FPDFPageObj_SetFillColor.
FPDF_EXPORT FPDF_PAGEOBJECT FPDF_CALLCONV FPDFPageObj_CreateNewRect(float x, float y, float w, float h);
// Channels 0 to 255. Only opaque colours (A 255) are offered here: FALSE for any other, as for values out of
// range.
FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDFPageObj_SetFillColor(FPDF_PAGEOBJECT page_object, unsigned int R,
                                                             unsigned int G, unsigned int B, unsigned int A);
// For a rectangle from FPDFPageObj_CreateNewRect: whether it is filled. Stroking is not offered here (FALSE).
FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDFPath_SetDrawMode(FPDF_PAGEOBJECT path, int fillmode,
                                                         FPDF_BOOL stroke);
// The page takes the object over. It is drawn over the page's content once FPDFPage_GenerateContent runs.
FPDF_EXPORT void FPDF_CALLCONV FPDFPage_InsertObject(FPDF_PAGE page, FPDF_PAGEOBJECT page_object);
FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDFPage_GenerateContent(FPDF_PAGE page);
// With FLAT_PRINT, folds the appearances of the annotations that print into the page content of the whole
// document (once) for FPDF_NewXObjectFromPage; FPDF_RenderPage does not see the change.
FPDF_EXPORT int FPDF_CALLCONV FPDFPage_Flatten(FPDF_PAGE page, int nFlag);
// Writes the whole document through `pFileWrite`, stream data as it is stored. FPDF_REMOVE_SECURITY writes
// it without encryption; incremental saving is not offered and is done as a full copy. Objects are packed
// into compressed object streams when the document, or one that pages were taken from, was written so.
FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDF_SaveAsCopy(FPDF_DOCUMENT document, FPDF_FILEWRITE* pFileWrite,
                                                    unsigned long flags);

#ifdef __cplusplus
}
#endif

#endif  // KORVALEN_WPDFWIN_FPDF_ENGINE_H_
