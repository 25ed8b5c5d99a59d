#pragma once

#include <memory>

#include "common/engine_document.h"
#include "wpdfwin/fpdf_engine.h"

namespace korvalen::engine {

// What the one engine that the library is built with gives the shared entry points (common/entry_points.cpp).

// FPDF_InitLibrary and FPDF_DestroyLibrary: the engine's library-wide state, if it keeps any.
void StartEngine();
void StopEngine();

// FPDF_LoadCustomDocument. Throws EngineFailure with the FPDF_ERR_ code of the failure.
std::unique_ptr<EngineDocument> OpenDocument(const FPDF_FILEACCESS& access, const char* password);

}  // namespace korvalen::engine
