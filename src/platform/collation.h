#pragma once

#include <string>
#include <string_view>

namespace korvalen::platform {

// A key that sorts UTF-8 names as the user's language orders them, letter case ignored: names compare as
// their keys compare (byte for byte). Bytes that are not UTF-8 are read as replacement characters.
std::string CaseInsensitiveSortKey(std::string_view text);

// A UTF-8 file name with its letters in upper case, one character for one as Windows' file systems compare
// names: two names that differ only in letter case give the same key ("Ärger" and "ärger"), while names
// that only a language's rules equate stay apart ("Straße" and "STRASSE"). Bytes that are not UTF-8 are
// read as replacement characters.
std::string FileNameCaseKey(std::string_view name);

}  // namespace korvalen::platform
