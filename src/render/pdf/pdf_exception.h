#pragma once

#include <stdexcept>
#include <string>

namespace korvalen::render {

// A failure reported by the PDF engine (or a document that is not open).
class EPdfException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The message for an engine error code of FPDF_GetLastError.
std::string PdfErrorMessage(unsigned long code);

}  // namespace korvalen::render
