#pragma once

#include <functional>
#include <memory>

#include "commands/printing_module.h"
#include "platform/dynamic_library.h"
#include "platform/user_interface.h"

namespace korvalen::commands {

// The printing module of the program folder, loaded by absolute path, with the object that serves this run.
class LoadedPrintingModule {
 public:
  // Throws std::runtime_error with kPrintingModuleMissing when the module is missing, cannot be loaded, or
  // is of another version or build. `close` ends the run; it must outlive this object.
  LoadedPrintingModule(platform::UserInterface& ui, std::function<void()> close);
  ~LoadedPrintingModule();
  LoadedPrintingModule(const LoadedPrintingModule&) = delete;
  LoadedPrintingModule& operator=(const LoadedPrintingModule&) = delete;

  PrintingModule& get() const { return *module_; }

 private:
  static void Close(void* context);

  // The module stays mapped when the object goes: the libraries it brought register process-wide types.
  platform::DynamicLibrary library_;
  std::function<void()> close_;
  std::unique_ptr<PrintingModule> module_;
};

}  // namespace korvalen::commands
