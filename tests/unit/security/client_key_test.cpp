/*
 * Follows a client key from creation through export to decryption. Only the exported text reaches
 * the Server helper, which encrypts with it, so the exact form of that text decides whether the
 * two sides understand each other.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "common/base64.h"
#include "security/rsa_decrypt.h"
#include "security/rsa_key_pair.h"
#include "security/rsa_key_xml.h"
#include "security/security_error.h"
#include "support/server_side.h"
#include "support/tool_run.h"

namespace korvalen::security {
namespace {

using korvalen::test::RunTool;
using test::Server;

TEST(ClientKey, PublicKeyTextHasTheExactXmlKeyValueForm) {
  RsaKeyPair key = CreateClientKey(kClientKeyBits);
  std::string text = ExportPublicKey(key);

  std::smatch parts;
  const std::regex form(
      "<RSAKeyValue><Modulus>([A-Za-z0-9+/]+=*)</Modulus><Exponent>([A-Za-z0-9+/]+=*)</Exponent></"
      "RSAKeyValue>");
  ASSERT_TRUE(std::regex_match(text, parts, form)) << text;
  std::optional<std::string> modulus = Base64Decode(parts[1].str());
  ASSERT_TRUE(modulus.has_value());
  EXPECT_EQ(modulus->size(), 128u);
  // The top bit of a 1024-bit modulus is set, so a DER integer would start with an extra zero
  // byte. The XML form carries the bare 128 bytes.
  EXPECT_NE(modulus->front(), '\0');
  // AQAB is Base64 for the bytes 01 00 01, the exponent 65537.
  EXPECT_EQ(parts[2].str(), "AQAB");
  EXPECT_EQ(ExportPublicKey(key), text) << "the download exports the key twice and needs the same text";

  // The server's own reading of the text: a 1024-bit public key.
  Server server(text);
  EXPECT_THAT(RunTool({"openssl", "pkey", "-pubin", "-in", server.public_pem_file(), "-noout", "-text_pub"}),
              testing::HasSubstr("Public-Key: (1024 bit)"));
}

TEST(ClientKey, ServerEncryptsForTheExportedKeyAndOnlyThatKeyDecrypts) {
  RsaKeyPair key = CreateClientKey(kClientKeyBits);
  RsaKeyPair other = CreateClientKey(kClientKeyBits);
  EXPECT_NE(ExportPublicKey(key), ExportPublicKey(other)) << "every download gets a key of its own";

  std::string block = Server(ExportPublicKey(key)).EncryptBlock("s3cret");
  EXPECT_EQ(RsaDecrypt(block, key), "s3cret");
  EXPECT_THROW(RsaDecrypt(block, other), CryptoError);
}

TEST(ClientKey, SizesOutsideTheUsableRangeAreRefused) {
  // 1023 is one bit below the lower limit. The message names the refused size, so each round
  // expects its own text.
  for (int bits : {0, 512, 1023, 8192}) {
    try {
      CreateClientKey(bits);
      ADD_FAILURE() << bits;
    } catch (const CryptoError& error) {
      EXPECT_EQ(error.what(), "An RSA key of " + std::to_string(bits) +
                                  " bits cannot be made; 1024 to 4096 bits are possible.");
    }
  }
}

}  // namespace
}  // namespace korvalen::security
