#pragma once

#include <stdexcept>
#include <string>

#include "platform/dynamic_library.h"

namespace korvalen::platform {

// The entry points of a library that is loaded at run time, as a binding keeps them: a struct with one
// function pointer per entry point, each on its stand-in until the library is loaded, and resolved one by
// one from the loaded library. `kLibraryName` is the library's name in the messages: "<name> is not loaded",
// "Symbol \"<entry point>\" was not found in <name>".
template <const char* kLibraryName>
struct EntryPointBinding {
  // Stands in for an entry point while the library is not loaded: every call throws.
  template <typename Function>
  struct NotLoaded;

  template <typename Result, typename... Args>
  struct NotLoaded<Result (*)(Args...)> {
    static Result Call(Args...) { throw std::runtime_error(std::string(kLibraryName) + " is not loaded"); }
  };

  // Points `entry_point` at the symbol `name` of `library`; throws when the library has no such symbol.
  template <typename Function>
  static void Resolve(const DynamicLibrary& library, const char* name, Function& entry_point) {
    void* address = library.Symbol(name);
    if (address == nullptr) {
      throw std::runtime_error("Symbol \"" + std::string(name) + "\" was not found in " + kLibraryName);
    }
    entry_point = reinterpret_cast<Function>(address);
  }
};

}  // namespace korvalen::platform
