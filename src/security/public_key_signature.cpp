/*
 * Signs the exact bytes of the public key text and returns the raw signature as base64; the
 * shorter overload only supplies the default key file.
 */
#include "security/public_key_signature.h"

#include "common/base64.h"
#include "security/crypto_provider.h"
#include "security/rsa_key_pair.h"
#include "security/security_error.h"
#include "security/signing_key.h"

namespace korvalen::security {

std::string SignPublicKey(std::string_view public_key_text, const std::filesystem::path& signing_key_file) {
  // A local object, so the private key is freed on return and also when signing throws.
  RsaKeyPair signing_key = LoadSigningKey(signing_key_file);
  const std::string signature = RsaSha1Sign(public_key_text, signing_key);
  return Base64Encode(signature);
}

std::string SignPublicKey(std::string_view public_key_text) {
  return SignPublicKey(public_key_text, SigningKeyFile());
}

}  // namespace korvalen::security
