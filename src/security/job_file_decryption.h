#pragma once

#include <istream>
#include <string_view>

#include "security/plain_bytes.h"
#include "security/rsa_key_pair.h"

namespace korvalen::security {

// Decrypts one job file of an encrypted download into memory: the AES parameters are read afresh from
// `enc_metadata` (the download's "qvb_enc_metadata" cookie value) with `client_key` (the download's key
// pair), then the whole of `input`, from its start, is decrypted and appended to `output`.
// Callers open the job file read-only and print from `output`, so the file on disk stays encrypted.
// Throws what ReadEncMetadata and AesDecrypt throw.
void DecryptJobFile(std::istream& input, PlainBytes& output, std::string_view enc_metadata,
                    const RsaKeyPair& client_key);

}  // namespace korvalen::security
