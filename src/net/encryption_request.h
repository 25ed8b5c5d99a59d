#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "security/rsa_key_pair.h"

namespace korvalen::net {

struct EncryptionRequest {
  bool encrypt_job = false;        // "encrypt=true" in the query
  bool encrypt_passwords = false;  // "encryptPassword=true" in the query
};

// What the job URL asks for: the texts are found anywhere in its query (after the first "?", before a "#"),
// in any letter case.
EncryptionRequest ReadEncryptionRequest(std::string_view url);

// "&qvb_pub_key_base64=" and "&qvb_pub_key_signature_base64=" with the client's public key text (base64 of
// it) and its signature made with the installation's key in `signing_key_file`, both percent-encoded.
// Throws what the signature throws (a missing or unusable signing key).
std::string KeyParameters(const security::RsaKeyPair& client_key,
                          const std::filesystem::path& signing_key_file);

}  // namespace korvalen::net
