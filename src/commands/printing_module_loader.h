#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

#include "commands/printing_module.h"
#include "platform/dynamic_library.h"
#include "platform/user_interface.h"

namespace korvalen::commands {

// The module's library from the program folder, by absolute path; throws std::runtime_error with
// kPrintingModuleMissing when it is missing or cannot be loaded. It stays mapped when the object goes: the
// libraries it brought register process-wide types.
// The module's file name in the program folder: its name and the system's suffix for modules.
std::string ModuleFileName(const ModuleFile& module);
platform::DynamicLibrary LoadModuleLibrary(const ModuleFile& module);
// The identity of this build, which a module must share.
const char* ProgramBuildIdentity();

// A module of the program folder with the object that serves this run.
template <class Module>
class LoadedModule {
 public:
  // Throws std::runtime_error with kPrintingModuleMissing when the module is missing, cannot be loaded, or
  // is of another version or build. `close` ends the run; it must outlive this object.
  LoadedModule(platform::UserInterface& ui, std::function<void()> close, const ModuleFile& module)
      : library_(LoadModuleLibrary(module)), close_(std::move(close)) {
    auto entry = reinterpret_cast<ModuleEntry<Module>>(library_.Symbol(module.entry));
    if (entry != nullptr)
      module_.reset(entry(kPrintingModuleVersion, ProgramBuildIdentity(), &ui, {&LoadedModule::Close, this}));
    if (!module_) throw std::runtime_error(kPrintingModuleMissing);
  }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  Module& get() const { return *module_; }

 private:
  static void Close(void* context) {
    auto* self = static_cast<LoadedModule*>(context);
    if (self->close_) self->close_();
  }

  platform::DynamicLibrary library_;
  std::function<void()> close_;
  std::unique_ptr<Module> module_;
};

// The printing module: the print job.
class LoadedPrintingModule : public LoadedModule<PrintingModule> {
 public:
  LoadedPrintingModule(platform::UserInterface& ui, std::function<void()> close)
      : LoadedModule(ui, std::move(close), kPrintingModule) {}
};

// The printer reports module: the printer reports and the repair of a killed run's printer settings.
class LoadedPrinterReports : public LoadedModule<PrinterReports> {
 public:
  LoadedPrinterReports(platform::UserInterface& ui, std::function<void()> close)
      : LoadedModule(ui, std::move(close), kReportsModule) {}
};

}  // namespace korvalen::commands
