// PercentDecode reads every URL the program is started with; PercentEncode writes what goes back.
#include <algorithm>
#include <cstring>

#include "common/url_escape.h"
#include "fuzz_support.h"

using korvalen::fuzz::Require;

// Decodes the raw input, which may hold broken escapes, then encodes the same input and decodes
// that again to get it back.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = korvalen::fuzz::AsText(data, size);

  const std::string decoded = korvalen::PercentDecode(text);
  Require(decoded.size() <= text.size(), "decoding never lengthens the text");
  if (text.find('%') == std::string_view::npos) Require(decoded == text, "text without escapes stays");

  const std::string encoded = korvalen::PercentEncode(text);
  // An escape is three characters for one byte, so 5 bytes give at most 15 characters.
  Require(encoded.size() <= 3 * text.size(), "encoding at most triples the text");
  Require(std::all_of(encoded.begin(), encoded.end(),
                      [](char c) {
                        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                               std::strchr("!$'()*,-.%", c) != nullptr;
                      }),
          "the encoded text holds only unescaped characters and escapes");
  // This also needs "%" itself to be escaped: if "%41" were left as it is, decoding would turn it
  // into "A".
  Require(korvalen::PercentDecode(encoded) == text, "decoding undoes encoding");
  return 0;
}
