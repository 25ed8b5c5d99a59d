#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>

#include "platform/dynamic_library.h"
#include "render/pdf/pdf_engine_entry_points.h"

namespace korvalen::render {

// The PDF engine library "wpdfwin.lib" of one folder: loaded and initialised once, on first use, shut down
// and unloaded with this object (or by ShutDown).
class PdfEngine {
 public:
  // `after_load`, when given, is called once the library is loaded and initialised.
  explicit PdfEngine(std::filesystem::path folder, void (*after_load)() = nullptr);
  ~PdfEngine() { ShutDown(); }
  PdfEngine(const PdfEngine&) = delete;
  PdfEngine& operator=(const PdfEngine&) = delete;

  // Loads the library, resolves every entry point and initialises the engine, unless that was done before.
  // Throws the loader's error when the file cannot be loaded, and "Symbol \"<name>\" was not found in
  // qvbwpdf.dll" when an entry point is missing; the library is then unloaded again, so that the next call
  // tries afresh.
  void EnsureLoaded();
  // FPDF_DestroyLibrary and unloading, when loaded; the entry points go back to their stand-ins.
  void ShutDown();
  bool Loaded() const { return initialised_.load(std::memory_order_acquire); }
  // The engine's functions; until loaded, each raises "qvbwpdf.dll is not loaded".
  const PdfEngineEntryPoints& Api() const;
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  void Load();

  const std::filesystem::path folder_;
  void (*const after_load_)();
  std::mutex lock_;
  std::atomic<bool> initialised_{false};
  platform::DynamicLibrary library_;
  PdfEngineEntryPoints entry_points_;
};

// The engine of the program's own folder, shared by the whole process; shut down at exit.
PdfEngine& ProcessPdfEngine();

}  // namespace korvalen::render
