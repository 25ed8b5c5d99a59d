/*
 * Checks the length of an RSA block before handing it to the crypto library. The stream version
 * reads the block into memory and passes it to the other, which refuses a block that is too short.
 */
#include "security/rsa_decrypt.h"

#include <string>

#include "security/crypto_provider.h"
#include "security/security_error.h"

namespace korvalen::security {

std::string RsaDecrypt(std::string_view block, const RsaKeyPair& key) {
  auto block_size = static_cast<size_t>(key.BlockSize());
  if (block.size() != block_size) {
    throw CryptoError("The RSA block has " + std::to_string(block.size()) +
                      " bytes; the client key decrypts blocks of " + std::to_string(block_size) + " bytes.");
  }
  return RsaPkcs1Decrypt(block, key);
}

void RsaDecrypt(std::istream& input, std::string& output, const RsaKeyPair& key) {
  // One byte more than a block is enough to tell a block that is too long.
  std::string block(static_cast<size_t>(key.BlockSize()) + 1, '\0');
  // For a 1024-bit key this asks for 129 bytes. A proper block delivers 128 and sets the fail and
  // end flags, so only bad() counts as a read error.
  input.read(block.data(), static_cast<std::streamsize>(block.size()));
  if (input.bad()) throw CryptoError("The RSA block cannot be read.");
  auto got = static_cast<size_t>(input.gcount());
  if (got == block.size()) {
    throw CryptoError("The RSA block is longer than the " + std::to_string(got - 1) +
                      " bytes the client key decrypts.");
  }
  block.resize(got);
  // `output` is appended to only after the decryption has succeeded, so a throw leaves it
  // unchanged.
  output += RsaDecrypt(block, key);
}

}  // namespace korvalen::security
