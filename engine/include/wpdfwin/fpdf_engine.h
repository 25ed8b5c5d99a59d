// The C entry points of the PDF engine library "wpdfwin.lib": the PDFium programming interface (the subset
// that the printing road uses), with the device context of FPDF_RenderPage being a cairo context.
#ifndef KORVALEN_WPDFWIN_FPDF_ENGINE_H_
#define KORVALEN_WPDFWIN_FPDF_ENGINE_H_

#if defined(_WIN32)
#define FPDF_CALLCONV __stdcall
#else
#define FPDF_CALLCONV
#endif

#if defined(KORVALEN_BUILDING_WPDFWIN)
#define FPDF_EXPORT __attribute__((visibility("default")))
#else
#define FPDF_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct fpdf_document_t__* FPDF_DOCUMENT;
typedef struct fpdf_page_t__* FPDF_PAGE;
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

FPDF_EXPORT void FPDF_CALLCONV FPDF_InitLibrary(void);
FPDF_EXPORT void FPDF_CALLCONV FPDF_DestroyLibrary(void);

// NULL on failure; FPDF_GetLastError then tells why. `password` may be NULL or empty.
FPDF_EXPORT FPDF_DOCUMENT FPDF_CALLCONV FPDF_LoadCustomDocument(FPDF_FILEACCESS* pFileAccess,
                                                                FPDF_BYTESTRING password);
// The error of the last failed call on the calling thread.
FPDF_EXPORT unsigned long FPDF_CALLCONV FPDF_GetLastError(void);
FPDF_EXPORT int FPDF_CALLCONV FPDF_GetPageCount(FPDF_DOCUMENT document);
FPDF_EXPORT void FPDF_CALLCONV FPDF_CloseDocument(FPDF_DOCUMENT document);

// `page_index` is 0-based; NULL (FPDF_ERR_PAGE) when there is no such page.
FPDF_EXPORT FPDF_PAGE FPDF_CALLCONV FPDF_LoadPage(FPDF_DOCUMENT document, int page_index);
// The page size in points as displayed, that is after the page's own /Rotate.
FPDF_EXPORT double FPDF_CALLCONV FPDF_GetPageWidth(FPDF_PAGE page);
FPDF_EXPORT double FPDF_CALLCONV FPDF_GetPageHeight(FPDF_PAGE page);
FPDF_EXPORT FPDF_BOOL FPDF_CALLCONV FPDFPage_HasTransparency(FPDF_PAGE page);
// The page's /Rotate in quarter turns clockwise, 0 to 3.
FPDF_EXPORT int FPDF_CALLCONV FPDFPage_GetRotation(FPDF_PAGE page);
// Draws the page into the rectangle (start_x, start_y, size_x, size_y) of the device context, in its current
// user units, turned by `rotate` quarter turns clockwise. The context's state is left as it was found.
FPDF_EXPORT void FPDF_CALLCONV FPDF_RenderPage(HDC dc, FPDF_PAGE page, int start_x, int start_y, int size_x,
                                               int size_y, int rotate, int flags);
FPDF_EXPORT void FPDF_CALLCONV FPDF_ClosePage(FPDF_PAGE page);

#ifdef __cplusplus
}
#endif

#endif  // KORVALEN_WPDFWIN_FPDF_ENGINE_H_
