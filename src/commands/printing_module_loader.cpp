#include "commands/printing_module_loader.h"

#include <exception>

#include "platform/paths.h"
#include "settings/build_identity.h"

namespace korvalen::commands {

platform::DynamicLibrary LoadModuleLibrary(const ModuleFile& module) {
  try {
    return platform::DynamicLibrary(platform::ProgramFolder() / module.file, /*keep_mapped=*/true);
  } catch (const std::exception&) {
    throw std::runtime_error(kPrintingModuleMissing);
  }
}

const char* ProgramBuildIdentity() {
  return settings::kBuildIdentity;
}

}  // namespace korvalen::commands
