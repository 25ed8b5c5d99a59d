/*
 * Locates a module in the program folder, loads it, and supplies the build identity that the
 * module is given to compare.
 */
#include "commands/printing_module_loader.h"

#include <exception>

#include "platform/paths.h"
#include "platform/system_name.h"
#include "settings/build_identity.h"

namespace korvalen::commands {

std::string ModuleFileName(const ModuleFile& module) {
  return std::string(module.name) + std::string(platform::kModuleSuffix);
}

platform::DynamicLibrary LoadModuleLibrary(const ModuleFile& module) {
  try {
    return platform::DynamicLibrary(platform::ProgramFolder() / ModuleFileName(module), /*keep_mapped=*/true);
  } catch (const std::exception&) {
    // Path and loading errors alike end in this one message, and the original cause is dropped.
    throw std::runtime_error(kPrintingModuleMissing);
  }
}

const char* ProgramBuildIdentity() {
  return settings::kBuildIdentity;
}

}  // namespace korvalen::commands
