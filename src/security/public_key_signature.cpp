#include "security/public_key_signature.h"

#include "common/base64.h"
#include "security/openssl_error.h"
#include "security/rsa_key_pair.h"
#include "security/security_error.h"
#include "security/signing_key.h"

namespace korvalen::security {

std::string SignPublicKey(std::string_view public_key_text, const std::filesystem::path& signing_key_file) {
  RsaKeyPair signing_key = LoadSigningKey(signing_key_file);
  MdCtxPtr context(EVP_MD_CTX_new());
  // RSA keys sign with PKCS #1 v1.5 padding unless told otherwise, which is the scheme the server verifies.
  if (!context || EVP_DigestSignInit_ex(context.get(), nullptr, "SHA1", nullptr, nullptr, signing_key.get(),
                                        nullptr) != 1) {
    throw CryptoError(WithOpenSslReason("The public key cannot be signed"));
  }
  const auto* data = reinterpret_cast<const unsigned char*>(public_key_text.data());
  size_t size = 0;
  if (EVP_DigestSign(context.get(), nullptr, &size, data, public_key_text.size()) != 1)
    throw CryptoError(WithOpenSslReason("The public key cannot be signed"));
  std::string signature(size, '\0');
  if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, data,
                     public_key_text.size()) != 1) {
    throw CryptoError(WithOpenSslReason("The public key cannot be signed"));
  }
  signature.resize(size);
  return Base64Encode(signature);
}

std::string SignPublicKey(std::string_view public_key_text) {
  return SignPublicKey(public_key_text, SigningKeyFile());
}

}  // namespace korvalen::security
