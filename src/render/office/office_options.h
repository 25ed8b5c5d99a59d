#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/user_interface.h"
#include "security/rsa_key_pair.h"

namespace korvalen::render {

// The options of a ".wdoc" job file (a word processing document with an options trailer).
struct TWDOCOptions {
  bool ReverseOrder = false;
  bool ManualDuplex = false;
  std::string PageRange;
  std::string DuplexMessage;
  std::string Password;
};

// The options of a ".wxls" job file (a workbook with an options trailer).
struct TWXLSOptions {
  int32_t FromPage = 0;
  int32_t ToPage = 0;
  std::string Password;
};

// A password field of "N": the document has none.
inline constexpr std::string_view kNoPassword = "N";

// Read the trailer at the end of the file at `path` into `options`. `key` is the client key when the job's
// passwords are encrypted, else null. Throw ETrailerError or EConvertError for a trailer that cannot
// be read; when the password does not decrypt, the error box says so and `options` stays as it was.
void ReadWordOptions(const std::filesystem::path& path, const security::RsaKeyPair* key,
                     TWDOCOptions& options, platform::UserInterface& ui);
void ReadExcelOptions(const std::filesystem::path& path, const security::RsaKeyPair* key,
                      TWXLSOptions& options, platform::UserInterface& ui);

}  // namespace korvalen::render
