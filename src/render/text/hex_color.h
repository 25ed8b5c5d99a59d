#pragma once

#include <cstddef>
#include <string_view>

#include "printer/printer_canvas.h"

namespace korvalen::render {

// The colour of a colour text: "#rrggbb", "rrggbb", "#rgb" or "rgb" (each digit doubled), read up to the
// first character that is not a letter, digit or underscore; anything else is black. `kept_length`, when
// given, receives the length of the text that was read (after the "#").
printer::TColor ParseHexColor(std::string_view text, std::size_t* kept_length = nullptr);

}  // namespace korvalen::render
