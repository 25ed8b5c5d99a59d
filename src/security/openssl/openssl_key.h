#pragma once

#include "security/openssl/openssl_handles.h"
#include "security/rsa_key_pair.h"

namespace korvalen::security {

struct RsaKeyPair::Native {
  PkeyPtr key;
};

// The OpenSSL key of a key pair, and a key pair made of an OpenSSL key (which must be an RSA key).
inline EVP_PKEY* OpenSslKey(const RsaKeyPair& key) {
  return key.native().key.get();
}
RsaKeyPair WrapOpenSslKey(PkeyPtr key);

}  // namespace korvalen::security
