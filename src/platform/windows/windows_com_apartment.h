#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>

namespace korvalen::platform {

// COM in a single-threaded apartment on this thread while the object lives, for the shell's and the common
// dialogs' calls that need it; a thread that has COM already keeps what it has.
class ComApartment {
 public:
  ComApartment()
      : initialized_(
            SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
  ~ComApartment() {
    if (initialized_) ::CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool initialized_;
};

}  // namespace korvalen::platform
