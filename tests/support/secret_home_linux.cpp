#include "support/secret_home.h"

namespace korvalen::test {

SecretHome::SecretHome() {
  env_.Unset("DBUS_SESSION_BUS_ADDRESS");
}

// Sealed with the key file; a keyring's item is referred to by the other.
std::vector<std::string> ProtectedMarkers() {
  return {"kvaes:", "kvkeyring:"};
}

// The nonce and the tag: AES-GCM notices a change of either.
std::vector<std::size_t> NoticedDamagePerMille() {
  return {0, 999};
}

}  // namespace korvalen::test
