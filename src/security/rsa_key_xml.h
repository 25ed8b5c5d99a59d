#pragma once

#include <string>
#include <string_view>

#include "security/rsa_key_pair.h"

namespace korvalen::security {

// The public part of `key` in the XML key-value form the server reads:
// "<RSAKeyValue><Modulus>M</Modulus><Exponent>E</Exponent></RSAKeyValue>", M and E big-endian without
// leading zero bytes in standard base64, no white space anywhere.
std::string ExportPublicKey(const RsaKeyPair& key);

// An RSA private key from the XML key-value form with all members (Modulus, Exponent, P, Q, DP, DQ,
// InverseQ, D; their order and white space between elements do not matter). The key is checked for
// consistency, so a damaged member fails here rather than producing signatures nobody can verify.
// Throws SecurityError with a message that names what is wrong (never a key value).
RsaKeyPair ReadPrivateKeyXml(std::string_view xml);

}  // namespace korvalen::security
