// The proxy password sealed by the system for the user (DPAPI), as the settings file stores it.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>
#include <string>

#include "common/base64.h"
#include "settings/secret_store.h"

namespace korvalen::settings {
namespace {

constexpr std::string_view kMarker = "kvdpapi:";

// The key file is a Linux matter; Windows keeps the key with the user's profile.
SecretStore Store() {
  return SecretStore("unused.key");
}

TEST(SecretStoreWindows, ASecretComesBackWholeAndIsNotInTheStoredText) {
  const std::string secrets[] = {"pässwörd € \xF0\x9F\x96\xA8 印刷", "kurz", std::string("with\0zero", 9),
                                 std::string(3000, 'x')};
  const SecretStore store = Store();
  for (const std::string& secret : secrets) {
    const std::string stored = store.Protect(secret);
    EXPECT_TRUE(stored.starts_with(kMarker)) << stored;
    EXPECT_TRUE(SecretStore::IsProtected(stored));
    EXPECT_EQ(stored.find(secret), std::string::npos);
    EXPECT_EQ(stored.find(Base64Encode(secret)), std::string::npos);
    EXPECT_NE(store.Protect(secret), stored) << "each sealing is salted";
    EXPECT_EQ(store.Reveal(stored), secret);
    store.Forget(stored);  // nothing outside the settings file to drop: the text still opens
    EXPECT_EQ(Store().Reveal(stored), secret);
  }
}

// One byte of the sealed bytes changed, as a damaged settings file would have it: the first (the blob's
// version) or the last (its signature). Windows rejects a change anywhere. Wine ignores many header bytes,
// may read past a cut blob, and now and then accepts a changed signature byte, so there only the version is
// checked.
bool UnderWine() {
  return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::string Flipped(const std::string& stored, size_t at_per_mille) {
  std::string sealed = *Base64Decode(std::string_view(stored).substr(kMarker.size()));
  sealed[sealed.size() * at_per_mille / 1000] ^= 0x5A;
  return std::string(kMarker) + Base64Encode(sealed);
}

TEST(SecretStoreWindows, ADamagedStoredTextThrows) {
  const SecretStore store = Store();
  const std::string good = store.Protect("secret");
  const std::string damaged[] = {
      std::string(kMarker),
      std::string(kMarker) + "not base64!",
      std::string(kMarker) + "AAAA",
      Flipped(good, 0),
      UnderWine() ? Flipped(good, 0) : Flipped(good, 999),
  };
  for (const std::string& stored : damaged) {
    EXPECT_TRUE(SecretStore::IsProtected(stored));
    EXPECT_THROW(store.Reveal(stored), std::runtime_error) << stored;
  }
}

// A password written in the clear by hand or by an older program is read as it is.
TEST(SecretStoreWindows, AnUnmarkedTextIsThePasswordItself) {
  const SecretStore store = Store();
  for (std::string_view plain : {"", "hunter2", "dpapi:abc", "KVDPAPI:abc", " kvdpapi:abc", "Grüße"}) {
    EXPECT_FALSE(SecretStore::IsProtected(plain)) << plain;
    EXPECT_EQ(store.Reveal(plain), plain);
    EXPECT_NO_THROW(store.Forget(plain));
  }
}

}  // namespace
}  // namespace korvalen::settings
