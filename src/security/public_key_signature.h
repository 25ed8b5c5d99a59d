#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korvalen::security {

// The signature text the server checks before it trusts a client key: RSASSA-PKCS1-v1_5 with SHA-1 over the
// bytes of `public_key_text`, made with the installation's signing key and written in standard base64.
// The key is read from `signing_key_file` for this one signature and released afterwards.
// Throws SigningKeyError when the key cannot be used, CryptoError when signing fails.
std::string SignPublicKey(std::string_view public_key_text, const std::filesystem::path& signing_key_file);

// The same with the installation's key file (SigningKeyFile()).
std::string SignPublicKey(std::string_view public_key_text);

}  // namespace korvalen::security
