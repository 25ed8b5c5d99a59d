/*
 * Turns the percent-escaped cookie value into the AES parameters of a job. ReadEncMetadata bounds
 * the length, decodes the escapes, cuts off attributes and splits the rest into fields, and only
 * then spends RSA work on them; ParseIterations checks the last decrypted field. The fields are
 * views into the decoded text, which has to stay alive until the last one is decrypted.
 */
#include "security/enc_metadata.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "common/base64.h"
#include "common/url_escape.h"
#include "security/rsa_decrypt.h"
#include "security/security_error.h"

namespace korvalen::security {
namespace {

constexpr size_t kFieldCount = 4;

// The first four "|"-separated parts of the value; throws when there are fewer.
std::array<std::string_view, kFieldCount> SplitFields(std::string_view value) {
  std::array<std::string_view, kFieldCount> fields;
  size_t found = 0;
  size_t start = 0;
  // "a|b" gives "a" and "b" and leaves the loop with `found` at 2, which throws below. An empty
  // value still counts as one empty field, and a bar after the third field makes an empty fourth.
  while (found < kFieldCount) {
    size_t bar = value.find('|', start);
    fields[found++] =
        value.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  if (found < kFieldCount) {
    throw MetadataError("The encrypted metadata has " + std::to_string(found) +
                        (found == 1 ? " field" : " fields") + "; four fields separated by \"|\" are needed.");
  }
  return fields;
}

int32_t ParseIterations(std::string_view text) {
  bool digits_only =
      !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  // A negative number passes as decimal here, so that "-5" gets the range message below and not
  // the complaint about its form.
  bool negative = text.size() > 1 && text[0] == '-' &&
                  std::all_of(text.begin() + 1, text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits_only && !negative)
    throw MetadataError("The iteration count of the encrypted metadata is not a decimal number.");
  // 64 bits let a count such as 3000000000 be read and then refused by the range check; a number
  // too long even for that makes from_chars fail and ends in the same message.
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxIterations) {
    throw MetadataError("The iteration count of the encrypted metadata (" + std::string(text) +
                        ") lies outside the accepted range of 1 to " + std::to_string(kMaxIterations) + ".");
  }
  return static_cast<int32_t>(value);
}

}  // namespace

TEncryptMetadata ReadEncMetadata(std::string_view enc_metadata, const RsaKeyPair& client_key) {
  if (enc_metadata.size() > kMaxEncMetadataLength) {
    throw MetadataError("The encrypted metadata is " + std::to_string(enc_metadata.size()) +
                        " bytes long; at most " + std::to_string(kMaxEncMetadataLength) + " are accepted.");
  }
  // Decoding comes before the splitting, so bars and semicolons written as %7C and %3B count as
  // separators too.
  std::string text = PercentDecode(enc_metadata);
  std::string_view value = std::string_view(text).substr(0, text.find(';'));
  std::array<std::string_view, kFieldCount> fields = SplitFields(value);

  std::array<std::string, kFieldCount> plain;
  for (size_t i = 0; i < kFieldCount; ++i) plain[i] = RsaDecrypt(Base64DecodeLenient(fields[i]), client_key);

  TEncryptMetadata metadata;
  metadata.Passphrase = std::move(plain[0]);
  metadata.Salt = std::move(plain[1]);
  metadata.IV = std::move(plain[2]);
  metadata.Iterations = ParseIterations(plain[3]);
  return metadata;
}

}  // namespace korvalen::security
