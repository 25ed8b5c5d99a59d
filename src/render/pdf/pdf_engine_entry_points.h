#pragma once

#include "platform/entry_point_binding.h"
#include "wpdfwin/fpdf_engine.h"

namespace korvalen::render {

// Every engine function the binding calls: one row each, in the engine's own order. A library that lacks
// any of them is refused as a whole.
#define KORVALEN_PDF_ENGINE_ENTRY_POINTS(X) \
  X(FPDF_InitLibrary)                       \
  X(FPDF_DestroyLibrary)                    \
  X(FPDF_LoadCustomDocument)                \
  X(FPDF_GetLastError)                      \
  X(FPDF_GetPageCount)                      \
  X(FPDF_LoadPage)                          \
  X(FPDF_GetPageSizeByIndex)                \
  X(FPDF_GetPageWidth)                      \
  X(FPDF_GetPageHeight)                     \
  X(FPDF_RenderPage)                        \
  X(FPDF_ClosePage)                         \
  X(FPDF_CloseDocument)                     \
  X(FPDF_CreateNewDocument)                 \
  X(FPDFPage_New)                           \
  X(FPDFPage_GetRotation)                   \
  X(FPDFPage_HasTransparency)               \
  X(FPDF_NewXObjectFromPage)                \
  X(FPDF_CloseXObject)                      \
  X(FPDF_NewFormObjectFromXObject)          \
  X(FPDFPageObj_Transform)                  \
  X(FPDFPageObj_SetBlendMode)               \
  X(FPDFPageObj_Destroy)                    \
  X(FPDFPageObj_CreateNewRect)              \
  X(FPDFPageObj_SetFillColor)               \
  X(FPDFPath_SetDrawMode)                   \
  X(FPDFPage_InsertObject)                  \
  X(FPDFPage_GenerateContent)               \
  X(FPDFPage_Flatten)                       \
  X(FPDF_SaveAsCopy)

inline constexpr char kPdfEngineLibraryName[] = "qvbwpdf.dll";
using PdfEngineBinding = platform::EntryPointBinding<kPdfEngineLibraryName>;

// The engine's functions, each with the signature of its declaration; all on their stand-ins until loaded.
struct PdfEngineEntryPoints {
#define KORVALEN_PDF_ENGINE_ENTRY_POINT(name) \
  decltype(&::name) name = &PdfEngineBinding::NotLoaded<decltype(&::name)>::Call;
  KORVALEN_PDF_ENGINE_ENTRY_POINTS(KORVALEN_PDF_ENGINE_ENTRY_POINT)
#undef KORVALEN_PDF_ENGINE_ENTRY_POINT
};

}  // namespace korvalen::render
