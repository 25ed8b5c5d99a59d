// The colour text of a text job's header.
#include "fuzz_support.h"
#include "render/text/hex_color.h"

using korvalen::fuzz::Require;

// Checks the parsed colour and the kept count reported with it, by parsing again just the prefix
// which that count covers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = korvalen::fuzz::AsText(data, size);
  std::size_t kept = 0;
  const korvalen::printer::TColor color = korvalen::render::ParseHexColor(text, &kept);
  Require(color <= 0xFFFFFF, "a colour has three bytes");
  // A leading '#' is not part of kept: for "#12" with kept at 2, the prefix is 3 characters long.
  const std::size_t hash = !text.empty() && text.front() == '#' ? 1 : 0;
  Require(hash + kept <= size, "the kept text lies inside the text");
  Require(korvalen::render::ParseHexColor(text.substr(0, hash + kept)) == color,
          "the colour depends only on the kept text");
  return 0;
}
