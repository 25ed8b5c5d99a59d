#pragma once

#include <memory>

#include "common/engine_document.h"
#include "common/engine_failure.h"
#include "common/engine_page.h"
#include "wpdfwin/fpdf_engine.h"

namespace korvalen::engine {

// A handle of the C interface is the engine's object itself, the caller's from the call that returns it to
// the call that closes it. Documents and pages pass as their common base, so an engine that hands one out
// as its own class converts it to the base first (DocumentHandle, PageHandle).
inline EngineDocument* AsDocument(FPDF_DOCUMENT handle) {
  return reinterpret_cast<EngineDocument*>(handle);
}
inline EnginePage* AsPage(FPDF_PAGE handle) {
  return reinterpret_cast<EnginePage*>(handle);
}
inline FPDF_DOCUMENT DocumentHandle(std::unique_ptr<EngineDocument> document) {
  return reinterpret_cast<FPDF_DOCUMENT>(document.release());
}
inline FPDF_PAGE PageHandle(std::unique_ptr<EnginePage> page) {
  return reinterpret_cast<FPDF_PAGE>(page.release());
}

// An argument that an entry point cannot do without: a null one ends the call with FPDF_ERR_UNKNOWN.
template <typename T>
T& Required(T* argument) {
  if (argument == nullptr) throw EngineFailure{FPDF_ERR_UNKNOWN};
  return *argument;
}

}  // namespace korvalen::engine
