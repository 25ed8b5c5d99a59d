#pragma once

#include <istream>
#include <string>
#include <string_view>

#include "security/rsa_key_pair.h"

namespace korvalen::security {

// The plain bytes of one block encrypted for `key` with RSAES-PKCS1-v1_5. Throws CryptoError when the block
// is not exactly the key's size or does not decrypt with the key.
std::string RsaDecrypt(std::string_view block, const RsaKeyPair& key);

// The same for a block read from the current position of `input` to its end; the plain bytes are appended
// to `output`. Never reads more than one byte past the size of a block.
void RsaDecrypt(std::istream& input, std::string& output, const RsaKeyPair& key);

}  // namespace korvalen::security
