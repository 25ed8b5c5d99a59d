/*
 * Checks the size of new client keys and wipes key numbers, leaving the RSA work to the crypto
 * provider.
 */
#include "security/rsa_key_pair.h"

#include <string>

#include "security/crypto_provider.h"
#include "security/security_error.h"

namespace korvalen::security {

int RsaKeyPair::BlockSize() const {
  return RsaBlockSize(*this);
}

RsaMembers::~RsaMembers() {
  // Public numbers are wiped along with the private ones; an empty member has size 0 and is left
  // alone.
  for (std::string* member : {&modulus, &exponent, &d, &p, &q, &dp, &dq, &inverse_q})
    WipeBytes(member->data(), member->size());
}

RsaKeyPair CreateClientKey(int bits) {
  if (bits < 1024 || bits > 4096)
    throw CryptoError("An RSA key of " + std::to_string(bits) +
                      " bits cannot be made; 1024 to 4096 bits are possible.");
  return GenerateRsaKeyPair(bits);
}

}  // namespace korvalen::security
