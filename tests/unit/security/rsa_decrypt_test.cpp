/*
 * Decrypts RSA blocks that independent tools encrypted, so a mistake made alike in both directions
 * of the program's own code would still show. Each test creates a key pair, gives the exported
 * public half to a Server and decrypts the returned block with the full key. The first test covers
 * the string and stream forms with valid blocks, the second the block sizes that the stream form
 * must refuse.
 */
#include "security/rsa_decrypt.h"

#include <gtest/gtest.h>

#include <sstream>

#include "security/rsa_key_xml.h"
#include "security/security_error.h"
#include "support/server_side.h"

namespace korvalen::security {
namespace {

using test::Server;

TEST(RsaDecrypt, PasswordsOfEveryLengthComeBackFromTheServersBlock) {
  RsaKeyPair key = CreateClientKey(kClientKeyBits);
  Server server(ExportPublicKey(key));
  // 117 bytes is the most PKCS #1 v1.5 fits into a 1024-bit block.
  for (const std::string& password :
       {std::string(), std::string("p\xc3\xa4sswort"), std::string("\0|;\n", 4), std::string(117, 'x')}) {
    SCOPED_TRACE(password.size());
    std::string block = server.EncryptBlock(password);
    EXPECT_EQ(RsaDecrypt(block, key), password);

    // The stream form reads from the current position and appends to what the output holds.
    std::istringstream input("header" + block);
    // Skips the six characters of "header", so that reading starts at the block's first byte.
    input.seekg(6);
    std::string output = "kept:";
    RsaDecrypt(input, output, key);
    EXPECT_EQ(output, "kept:" + password);
  }
}

TEST(RsaDecrypt, BlocksOfAnotherSizeAreRefusedWithoutReadingOn) {
  RsaKeyPair key = CreateClientKey(kClientKeyBits);
  std::string block = Server(ExportPublicKey(key)).EncryptBlock("secret");
  const struct {
    std::string stream;
    std::string message;
  } cases[] = {
      {block.substr(1), "The RSA block has 127 bytes; the client key decrypts blocks of 128 bytes."},
      {block + std::string(10000, 'z'),
       "The RSA block is longer than the 128 bytes the client key decrypts."},
      {"", "The RSA block has 0 bytes; the client key decrypts blocks of 128 bytes."},
  };
  for (const auto& c : cases) {
    std::istringstream input(c.stream);
    std::string output = "untouched";
    try {
      RsaDecrypt(input, output, key);
      ADD_FAILURE() << c.stream.size();
    } catch (const CryptoError& error) {
      EXPECT_EQ(error.what(), c.message);
      EXPECT_EQ(output, "untouched");
      // One byte past the 128 is enough to tell a longer block from an exact one, so the 10000
      // extra bytes must stay unread.
      EXPECT_LE(input.tellg(), 129) << "never reads past one block and one byte";
    }
  }
}

}  // namespace
}  // namespace korvalen::security
