#pragma once

#include <cstring>
#include <exception>

#include "commands/printing_module.h"
#include "settings/build_identity.h"

// Marks a module's entry point, the one symbol the module exports; the Windows build marks it for the DLL's
// export table instead.
#ifndef KORVALEN_MODULE_EXPORT
#define KORVALEN_MODULE_EXPORT __attribute__((visibility("default")))
#endif

namespace korvalen::printing {

// The body of a module's exported function: a new `Object` serving the run, or null for a program of
// another interface version or build, or when the object cannot be made.
template <class Object>
Object* MakeModuleObject(unsigned version, const char* build, platform::UserInterface* ui,
                         commands::CloseRun close) {
  if (version != commands::kPrintingModuleVersion || build == nullptr || ui == nullptr ||
      std::strcmp(build, settings::kBuildIdentity) != 0)
    return nullptr;
  try {
    return new Object(*ui, close);
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace korvalen::printing
