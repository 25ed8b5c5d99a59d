#include "render/pdf/pdf_engine.h"

#include <cstdlib>
#include <utility>

#include "platform/paths.h"

namespace korvalen::render {
namespace {

constexpr char kLibraryFile[] = "wpdfwin.lib";

}  // namespace

PdfEngine::PdfEngine(std::filesystem::path folder, void (*after_load)())
    : folder_(std::move(folder)), after_load_(after_load) {}

void PdfEngine::ShutDown() {
  std::lock_guard guard(lock_);
  if (!Loaded()) return;
  initialised_.store(false, std::memory_order_release);
  entry_points_.FPDF_DestroyLibrary();
  entry_points_ = PdfEngineEntryPoints{};
  library_ = platform::DynamicLibrary();
}

void PdfEngine::EnsureLoaded() {
  if (Loaded()) return;
  std::lock_guard guard(lock_);
  if (Loaded()) return;
  Load();
  initialised_.store(true, std::memory_order_release);
  if (after_load_ != nullptr) after_load_();
}

// Everything is resolved into locals first: a missing entry point unloads the library with them and leaves
// this object exactly as it was, on its stand-ins.
void PdfEngine::Load() {
  platform::DynamicLibrary library(folder_ / kLibraryFile);
  PdfEngineEntryPoints resolved;
#define KORVALEN_RESOLVE_ENTRY_POINT(name) PdfEngineBinding::Resolve(library, #name, resolved.name);
  KORVALEN_PDF_ENGINE_ENTRY_POINTS(KORVALEN_RESOLVE_ENTRY_POINT)
#undef KORVALEN_RESOLVE_ENTRY_POINT
  resolved.FPDF_InitLibrary();
  library_ = std::move(library);
  entry_points_ = resolved;
}

const PdfEngineEntryPoints& PdfEngine::Api() const {
  static const PdfEngineEntryPoints not_loaded;
  return Loaded() ? entry_points_ : not_loaded;
}

namespace {

void ShutDownProcessEngine() {
  ProcessPdfEngine().ShutDown();
}

void RegisterShutDownAtExit() {
  std::atexit(&ShutDownProcessEngine);
}

}  // namespace

PdfEngine& ProcessPdfEngine() {
  // Deliberately never destroyed. The libraries that the engine brings in register their own static
  // destructors when they are loaded, after this object exists, so they run first at exit; a destructor of
  // this object would call FPDF_DestroyLibrary on an engine already torn down. The shut-down is registered
  // once the engine is loaded instead, which puts it before them.
  static PdfEngine* const engine = new PdfEngine(platform::ProgramFolder(), &RegisterShutDownAtExit);
  return *engine;
}

}  // namespace korvalen::render
