#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace korvalen::test {

// An environment variable of this process in the system's own UTF-16 form, set (or removed, for nullopt)
// while the object lives; an empty value stays a value, and a path in it keeps every character.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, std::optional<std::wstring> value) : name_(name) {
    std::wstring old(32767, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name, old.data(), static_cast<DWORD>(old.size()));
    if (length > 0 && length < old.size()) old_ = old.substr(0, length);
    ::SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
  }
  ~ScopedVariable() { ::SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const wchar_t* name_;
  std::optional<std::wstring> old_;
};

}  // namespace korvalen::test
