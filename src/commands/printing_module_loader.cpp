#include "commands/printing_module_loader.h"

#include <stdexcept>
#include <utility>

#include "platform/paths.h"
#include "settings/build_identity.h"

namespace korvalen::commands {
namespace {

platform::DynamicLibrary LoadModule() {
  try {
    return platform::DynamicLibrary(platform::ProgramFolder() / kPrintingModuleFile, /*keep_mapped=*/true);
  } catch (const std::exception&) {
    throw std::runtime_error(kPrintingModuleMissing);
  }
}

}  // namespace

LoadedPrintingModule::LoadedPrintingModule(platform::UserInterface& ui, std::function<void()> close)
    : library_(LoadModule()), close_(std::move(close)) {
  auto entry = reinterpret_cast<PrintingModuleEntry>(library_.Symbol(kPrintingModuleEntry));
  if (entry != nullptr) {
    module_.reset(
        entry(kPrintingModuleVersion, settings::kBuildIdentity, &ui, {&LoadedPrintingModule::Close, this}));
  }
  if (!module_) throw std::runtime_error(kPrintingModuleMissing);
}

LoadedPrintingModule::~LoadedPrintingModule() = default;

void LoadedPrintingModule::Close(void* context) {
  auto* self = static_cast<LoadedPrintingModule*>(context);
  if (self->close_) self->close_();
}

}  // namespace korvalen::commands
