// The placement keys in an image's file name, and the destination rectangle made from them.
#include <cmath>

#include "fuzz_support.h"
#include "render/image/image_placement.h"

namespace render = korvalen::render;
using korvalen::fuzz::Require;

// Reads the placement keys from one name at a low and a high resolution, repeats the reading to
// compare results, and checks each key's number on its own.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name = korvalen::fuzz::AsText(data, size);
  for (const int dpi : {72, 600}) {
    const render::ImagePlacementKeys keys = render::ReadPlacementKeys(name, dpi, dpi);
    Require(keys == render::ReadPlacementKeys(name, dpi, dpi), "reading the keys has no hidden state");
    // The check goes one way only: a height of 0 says nothing about the name.
    if (keys.height != 0) Require(name.find("PW=") != std::string_view::npos, "PH counts only after PW");
    for (const char* key : {"PW=", "PH=", "PX=", "PY="}) {
      const std::optional<double> value = render::PlacementNumber(name, key);
      // This tests whether a number is present, so a value of 0 is checked too.
      if (value) Require(std::isfinite(*value), "a placement number is finite");
      if (name.find(key) == std::string_view::npos) Require(!value, "an absent key has no value");
    }
  }
  return 0;
}
