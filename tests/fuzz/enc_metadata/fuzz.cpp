// The "qvb_enc_metadata" cookie up to its RSA blocks: length bound, percent escapes, attributes, the field
// split and the lenient base64 of each block. Only the documented errors may come out of it.
#include "common/base64.h"
#include "fuzz_support.h"
#include "security/enc_metadata.h"
#include "security/security_error.h"

using korvalen::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const korvalen::security::RsaKeyPair key =
      korvalen::security::CreateClientKey(korvalen::security::kClientKeyBits);
  const std::string_view text = korvalen::fuzz::AsText(data, size);
  try {
    const korvalen::security::TEncryptMetadata metadata = korvalen::security::ReadEncMetadata(text, key);
    Require(metadata.Iterations >= 1 && metadata.Iterations <= korvalen::security::kMaxIterations,
            "an accepted iteration count lies in the range");
    Require(size <= korvalen::security::kMaxEncMetadataLength, "an over-long cookie is never read");
  } catch (const korvalen::security::MetadataError&) {
  } catch (const korvalen::security::CryptoError&) {
    Require(size <= korvalen::security::kMaxEncMetadataLength, "an over-long cookie is refused before RSA");
  }
  return 0;
}
