// Base64 as the server sends it: strict and lenient decoding, both against the encoder.
#include "common/base64.h"
#include "fuzz_support.h"

using korvalen::fuzz::Require;

// Feeds the input to both decoders as if it were encoded text, then encodes the same bytes and
// requires both decoders to give them back.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = korvalen::fuzz::AsText(data, size);

  const std::string lenient = korvalen::Base64DecodeLenient(text);
  // A leftover group of 2 or 3 characters can add 1 or 2 bytes, hence the 2: for 7 characters the
  // bound is 7 / 4 * 3 + 2 = 5.
  Require(lenient.size() <= text.size() / 4 * 3 + 2,
          "lenient decoding yields at most 3 bytes per 4 characters");

  if (const std::optional<std::string> strict = korvalen::Base64Decode(text)) {
    Require(korvalen::Base64Encode(*strict) == text, "strictly accepted text is the canonical encoding");
    Require(lenient == *strict, "both decoders agree on canonical text");
  }

  const std::string encoded = korvalen::Base64Encode(text);
  Require(encoded.size() == (size + 2) / 3 * 4, "the encoding has its exact length");
  Require(korvalen::Base64Decode(encoded) == text, "strict decoding undoes encoding");
  Require(korvalen::Base64DecodeLenient(encoded) == text, "lenient decoding undoes encoding");
  return 0;
}
