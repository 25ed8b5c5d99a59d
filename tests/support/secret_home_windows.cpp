#include <windows.h>

#include "support/secret_home.h"

namespace korvalen::test {

SecretHome::SecretHome() = default;

std::vector<std::string> ProtectedMarkers() {
  return {"kvdpapi:"};
}

// The first byte is the blob's version, the last its signature. Windows rejects a change anywhere. Wine
// ignores many header bytes, may read past a cut blob, and now and then accepts a changed signature byte, so
// there only the version is checked.
std::vector<std::size_t> NoticedDamagePerMille() {
  const bool wine = ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  if (wine) return {0};
  return {0, 999};
}

}  // namespace korvalen::test
