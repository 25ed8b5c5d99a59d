#include "security/rsa_key_pair.h"

#include <openssl/rsa.h>

#include <string>
#include <utility>

#include "security/openssl_error.h"
#include "security/security_error.h"

namespace korvalen::security {

RsaKeyPair::RsaKeyPair(PkeyPtr key) : key_(std::move(key)) {
  if (!key_ || EVP_PKEY_is_a(key_.get(), "RSA") != 1) throw CryptoError("The key is not an RSA key.");
}

int RsaKeyPair::BlockSize() const {
  return EVP_PKEY_get_size(key_.get());
}

RsaKeyPair CreateClientKey(int bits) {
  if (bits < 1024 || bits > 4096)
    throw CryptoError("An RSA key of " + std::to_string(bits) +
                      " bits cannot be made; 1024 to 4096 bits are possible.");
  PkeyPtr key(EVP_RSA_gen(static_cast<unsigned>(bits)));
  if (!key) throw CryptoError(WithOpenSslReason("The RSA key pair could not be generated"));
  return RsaKeyPair(std::move(key));
}

}  // namespace korvalen::security
