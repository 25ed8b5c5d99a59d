#include "security/rsa_decrypt.h"

#include <openssl/core_names.h>
#include <openssl/rsa.h>

#include "security/openssl_error.h"
#include "security/security_error.h"

namespace korvalen::security {
namespace {

constexpr const char* kNoDecrypt = "The RSA block does not decrypt with the client key";

PkeyCtxPtr DecryptionContext(const RsaKeyPair& key) {
  PkeyCtxPtr context(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!context || EVP_PKEY_decrypt_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1) {
    throw CryptoError(WithOpenSslReason("RSA decryption cannot be prepared"));
  }
#ifdef OSSL_ASYM_CIPHER_PARAM_IMPLICIT_REJECTION
  // Newer libraries answer a bad block with random bytes instead of an error, a defence for servers that
  // decrypt for anyone who asks. This key is made for one download and decrypts only what that download's
  // server sent, so a clear error is worth more than hiding it.
  unsigned int implicit_rejection = 0;
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_uint(OSSL_ASYM_CIPHER_PARAM_IMPLICIT_REJECTION, &implicit_rejection),
      OSSL_PARAM_construct_end()};
  if (EVP_PKEY_CTX_set_params(context.get(), params) != 1)
    throw CryptoError(WithOpenSslReason("RSA decryption cannot be prepared"));
#endif
  return context;
}

}  // namespace

std::string RsaDecrypt(std::string_view block, const RsaKeyPair& key) {
  auto block_size = static_cast<size_t>(key.BlockSize());
  if (block.size() != block_size) {
    throw CryptoError("The RSA block has " + std::to_string(block.size()) +
                      " bytes; the client key decrypts blocks of " + std::to_string(block_size) + " bytes.");
  }
  PkeyCtxPtr context = DecryptionContext(key);
  const auto* in = reinterpret_cast<const unsigned char*>(block.data());
  size_t size = 0;
  if (EVP_PKEY_decrypt(context.get(), nullptr, &size, in, block.size()) != 1)
    throw CryptoError(WithOpenSslReason(kNoDecrypt));
  std::string plain(size, '\0');
  if (EVP_PKEY_decrypt(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &size, in,
                       block.size()) != 1)
    throw CryptoError(WithOpenSslReason(kNoDecrypt));
  plain.resize(size);
  return plain;
}

void RsaDecrypt(std::istream& input, std::string& output, const RsaKeyPair& key) {
  // One byte more than a block is enough to tell a block that is too long.
  std::string block(static_cast<size_t>(key.BlockSize()) + 1, '\0');
  input.read(block.data(), static_cast<std::streamsize>(block.size()));
  if (input.bad()) throw CryptoError("The RSA block cannot be read.");
  auto got = static_cast<size_t>(input.gcount());
  if (got == block.size()) {
    throw CryptoError("The RSA block is longer than the " + std::to_string(got - 1) +
                      " bytes the client key decrypts.");
  }
  block.resize(got);
  output += RsaDecrypt(block, key);
}

}  // namespace korvalen::security
