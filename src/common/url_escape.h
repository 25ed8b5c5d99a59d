#pragma once

#include <string>
#include <string_view>

namespace korvalen {

// Decodes "%XX" escapes byte by byte. An escaped line break ("%" before CR, LF, CR LF or LF CR) is removed
// with its characters; a "%" that is not followed by two hexadecimal digits stays; a "%" in the last or
// second-to-last place ends the text. "+" is left alone.
std::string PercentDecode(std::string_view text);

// Escapes every byte but the ASCII letters, the digits and ! $ ' ( ) * , - . as "%XX" in upper case.
std::string PercentEncode(std::string_view text);

}  // namespace korvalen
