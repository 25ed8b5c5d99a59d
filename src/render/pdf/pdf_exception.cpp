/*
 * Turns the engine's error codes into the texts that EPdfException carries; a code without a case
 * of its own, such as FPDF_ERR_UNKNOWN, gives "Unknown error".
 */
#include "render/pdf/pdf_exception.h"

#include "wpdfwin/fpdf_engine.h"

namespace korvalen::render {

std::string PdfErrorMessage(unsigned long code) {
  switch (code) {
    case FPDF_ERR_SUCCESS:
      return "No error";
    case FPDF_ERR_FILE:
      return "File not found or can't be opened";
    case FPDF_ERR_FORMAT:
      return "File is not a PDF document or is corrupted";
    case FPDF_ERR_PASSWORD:
      return "Password required or invalid password";
    case FPDF_ERR_SECURITY:
      return "Security schema is not support";
    case FPDF_ERR_PAGE:
      return "Page does not exist or data error";
    default:
      return "Unknown error";
  }
}

}  // namespace korvalen::render
