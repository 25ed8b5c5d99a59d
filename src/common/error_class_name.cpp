/*
 * Demangles the error's dynamic type name and keeps what follows the last "::", so
 * korvalen::EConvertError becomes EConvertError.
 */
#include "common/error_class_name.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "common/unique_handle.h"

namespace korvalen {

std::string ErrorClassName(const std::exception& error) {
  const char* mangled = typeid(error).name();
  int status = 0;
  // __cxa_demangle returns a malloc buffer, hence std::free; if it fails, the mangled name is
  // used.
  const UniqueHandle<char, std::free> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status));
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  const size_t scope = name.rfind("::");
  return scope == std::string::npos ? name : name.substr(scope + 2);
}

}  // namespace korvalen
