#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/user_interface.h"
#include "render/duplex_prompt.h"
#include "security/rsa_key_pair.h"

namespace korvalen::render {

// The options of a ".wpdf" job file, read from its trailer.
struct TWPDFOptions {
  bool Grayscale = false;
  bool PrintAnnotations = false;
  bool ReverseOrder = false;
  bool ManualDuplex = false;
  bool AutoRotate = false;
  bool AutoCenter = false;
  std::string PageRange;
  std::string DuplexMessage{kDefaultDuplexMessage};
  std::string Password;
  int32_t Rotation = 0;
  int32_t PageScaling = 0;
};

inline constexpr size_t kPdfTrailerFields = 11;

// Fills `options` from the trailer at the end of `content`. `key` is the client key when the job's passwords
// are encrypted, else null. Throws ETrailerError and EConvertError for a trailer that cannot be read.
// When the password does not decrypt, the error box says so and `options` is left as it was.
void ReadPdfOptions(std::string_view content, const security::RsaKeyPair* key, TWPDFOptions& options,
                    platform::UserInterface& ui);

}  // namespace korvalen::render
