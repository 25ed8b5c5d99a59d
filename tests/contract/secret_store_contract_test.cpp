// The proxy password on every system: sealed for this user, never in the stored text in the clear, refused
// when the stored text is damaged, and read as it is when it was written in the clear. How it is sealed is
// each system's own (support/secret_home.h).
#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/base64.h"
#include "settings/secret_store.h"
#include "support/secret_home.h"

namespace korvalen::settings {
namespace {

class SecretStoreTest : public testing::Test {
 protected:
  SecretStore Store() const { return SecretStore(home_.KeyFile()); }
  static std::string Marker() { return test::ProtectedMarkers().front(); }

  test::SecretHome home_;
};

TEST_F(SecretStoreTest, ASecretComesBackWholeAndIsNotInTheStoredText) {
  const std::string secrets[] = {"pässwörd € \xF0\x9F\x96\xA8 印刷", "kurz", std::string("with\0zero", 9),
                                 std::string(3000, 'x')};
  const SecretStore store = Store();
  for (const std::string& secret : secrets) {
    const std::string stored = store.Protect(secret);
    EXPECT_TRUE(stored.starts_with(Marker())) << stored;
    EXPECT_TRUE(SecretStore::IsProtected(stored));
    EXPECT_EQ(stored.find(secret), std::string::npos);
    EXPECT_EQ(stored.find(Base64Encode(secret)), std::string::npos);
    EXPECT_NE(store.Protect(secret), stored) << "each sealing is salted";
    EXPECT_EQ(store.Reveal(stored), secret);
    store.Forget(stored);  // nothing outside the settings file to drop: the text still opens
    EXPECT_EQ(Store().Reveal(stored), secret);
  }
}

// One byte of the sealed bytes changed, as a damaged settings file would have it.
std::string Flipped(const std::string& stored, const std::string& marker, std::size_t at_per_mille) {
  std::string sealed = *Base64Decode(std::string_view(stored).substr(marker.size()));
  sealed[sealed.size() * at_per_mille / 1000] ^= 0x5A;
  return marker + Base64Encode(sealed);
}

TEST_F(SecretStoreTest, ADamagedStoredTextThrows) {
  const SecretStore store = Store();
  const std::string good = store.Protect("secret");
  std::vector<std::string> damaged;
  for (const std::string& marker : test::ProtectedMarkers()) {
    damaged.insert(damaged.end(), {marker, marker + "not base64!", marker + "AAAA"});
  }
  for (const std::size_t at : test::NoticedDamagePerMille()) damaged.push_back(Flipped(good, Marker(), at));
  for (const std::string& stored : damaged) {
    EXPECT_TRUE(SecretStore::IsProtected(stored));
    EXPECT_THROW(store.Reveal(stored), std::runtime_error) << stored;
  }
}

// A password written in the clear by hand or by an older program is read as it is.
TEST_F(SecretStoreTest, AnUnmarkedTextIsThePasswordItself) {
  const SecretStore store = Store();
  std::vector<std::string> plain = {"", "hunter2", "Grüße"};
  for (const std::string& marker : test::ProtectedMarkers()) {
    std::string upper = marker;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    plain.insert(plain.end(), {marker.substr(2) + "abc", upper + "abc", " " + marker + "abc"});
  }
  for (const std::string& text : plain) {
    EXPECT_FALSE(SecretStore::IsProtected(text)) << text;
    EXPECT_EQ(store.Reveal(text), text);
    EXPECT_NO_THROW(store.Forget(text));
  }
}

}  // namespace
}  // namespace korvalen::settings
