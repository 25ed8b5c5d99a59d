#pragma once

#include "security/bcrypt/bcrypt_handles.h"
#include "security/rsa_key_pair.h"

namespace korvalen::security {

struct RsaKeyPair::Native {
  AlgorithmHandle provider;  // declared first: the key must end before the provider it belongs to
  KeyHandle key;
  // Size of the modulus in bytes; 0 when the key cannot tell, which the key pair refuses.
  int block_size = 0;
};

// The BCrypt key of a key pair, and a key pair made of an RSA key of `provider` (which must be an RSA
// provider's key pair with its private part).
inline BCRYPT_KEY_HANDLE BcryptKey(const RsaKeyPair& key) {
  return key.native().key.get();
}
RsaKeyPair WrapBcryptKey(AlgorithmHandle provider, KeyHandle key);

}  // namespace korvalen::security
