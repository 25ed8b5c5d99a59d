#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "security/rsa_key_pair.h"

namespace korvalen::security {

// The AES parameters of an encrypted job, as the server sent them in the "qvb_enc_metadata" cookie.
struct TEncryptMetadata {
  std::string Passphrase;  // bytes of the key derivation's pass phrase
  std::string Salt;        // raw salt bytes
  std::string IV;          // 16 raw bytes
  int32_t Iterations = 0;  // PBKDF2 iteration count
};

// The cookie holds four base64 RSA blocks (172 characters each with the 1024-bit client key, three times that
// if every character were percent-escaped) and perhaps a few attributes; browsers keep no cookie over 4 KB.
// A value past this bound is not from a sane server.
inline constexpr size_t kMaxEncMetadataLength = 16 * 1024;

// Servers use from a thousand to about a million rounds of PBKDF2-HMAC-SHA1; the derivation runs once per
// file, and ten million rounds already take seconds.
inline constexpr int32_t kMaxIterations = 10'000'000;

// Decodes the cookie value `enc_metadata` (percent escapes, attributes after the first ";", four
// "|"-separated base64 RSA blocks of which extra ones are ignored) with the private part of `client_key`.
// Throws MetadataError for a value that is too long, has fewer than four fields, or whose iteration count is
// not a decimal number from 1 to kMaxIterations; CryptoError, unchanged, when a block does not decrypt.
// No field is decrypted before the field count has been checked.
TEncryptMetadata ReadEncMetadata(std::string_view enc_metadata, const RsaKeyPair& client_key);

}  // namespace korvalen::security
