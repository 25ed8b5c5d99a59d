/*
 * Joins the cookie reading to the AES decryption; a bad cookie throws before `input` or `output`
 * is touched.
 */
#include "security/job_file_decryption.h"

#include "security/aes_decrypt.h"
#include "security/enc_metadata.h"

namespace korvalen::security {

void DecryptJobFile(std::istream& input, PlainBytes& output, std::string_view enc_metadata,
                    const RsaKeyPair& client_key) {
  AesDecrypt(input, output, ReadEncMetadata(enc_metadata, client_key));
}

}  // namespace korvalen::security
