#pragma once

#include <cstdint>
#include <istream>

#include "security/enc_metadata.h"
#include "security/plain_bytes.h"

namespace korvalen::security {

// A job file is decrypted as a whole into memory; a print job file past this size is not from a sane
// server (and the download holds the whole job in memory already).
inline constexpr std::uint64_t kMaxEncryptedFileSize = std::uint64_t{1} << 30;

// Decrypts everything from the start of `input` to its end with AES-256-CBC and PKCS #7 padding under the
// key that PBKDF2-HMAC-SHA1 derives from the metadata's pass phrase, salt and iteration count (32 bytes),
// with the metadata's IV. The plain bytes are appended to `output`, which stays in memory: plain text never
// reaches a file here. Every failure raises DecryptionError ("Decryption error: " + what went wrong), and
// `output` is then left as it was before the call.
void AesDecrypt(std::istream& input, PlainBytes& output, const TEncryptMetadata& metadata);

}  // namespace korvalen::security
