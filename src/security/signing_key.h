#pragma once

#include <filesystem>

#include "security/rsa_key_pair.h"

namespace korvalen::security {

inline constexpr const char* kSigningKeyFileVariable = "KORVALEN_SIGNING_KEY_FILE";
inline constexpr const char* kDefaultSigningKeyFile = "/etc/korvalen/signing-key.xml";

// The file that holds the installation's signing key: $KORVALEN_SIGNING_KEY_FILE, or
// /etc/korvalen/signing-key.xml when that is unset or empty.
std::filesystem::path SigningKeyFile();

// The installation's signing key, read afresh from `file` (XML key-value form with all private members).
// Throws SigningKeyError naming the file and what is wrong with it.
RsaKeyPair LoadSigningKey(const std::filesystem::path& file);

}  // namespace korvalen::security
