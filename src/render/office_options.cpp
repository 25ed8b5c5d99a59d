/*
 * Reads the print options stored in the trailer at the end of Word and Excel job files.
 * ReadWordOptions and ReadExcelOptions fetch the fields, convert them into a local options object,
 * decode the password and only then overwrite the caller's object. An unreadable file, a malformed
 * trailer or a bad number is thrown, whereas a failed password decryption is shown to the user and
 * leaves the caller's options as they were.
 */
#include "render/office_options.h"

#include <exception>
#include <fstream>
#include <optional>
#include <vector>

#include "render/duplex_prompt.h"
#include "render/error_class_name.h"
#include "render/options_trailer.h"
#include "security/rsa_decrypt.h"

namespace korvalen::render {
namespace {

// The trailer sits at the very end and is short; the document before it can be large, so only the tail is
// read unless the trailer claims to be longer than that.
constexpr std::streamoff kTailBytes = 64 * 1024;

// Opening at the end makes tellg return the size. With 65536 bytes asked of a 100000-byte file,
// reading starts at 34464; a negative count reads everything.
std::string ReadTail(const std::filesystem::path& path, std::streamoff bytes) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) throw std::runtime_error("Cannot open file \"" + path.string() + "\"");
  const std::streamoff size = file.tellg();
  const std::streamoff start = bytes < 0 || bytes >= size ? 0 : size - bytes;
  file.seekg(start);
  std::string tail(static_cast<size_t>(size - start), '\0');
  if (!file.read(tail.data(), static_cast<std::streamsize>(tail.size())))
    throw std::runtime_error("Cannot read file \"" + path.string() + "\"");
  return tail;
}

std::vector<std::string> ReadFileTrailer(const std::filesystem::path& path, size_t field_count) {
  const std::string tail = ReadTail(path, kTailBytes);
  try {
    return ReadTrailerFields(tail, field_count);
  } catch (const ETrailerError&) {
    // A tail shorter than the limit was already the whole file, so reading again could not help.
    // At the limit or above, the trailer may start before the tail.
    if (static_cast<std::streamoff>(tail.size()) < kTailBytes) throw;
  }
  return ReadTrailerFields(ReadTail(path, -1), field_count);
}

// The password field; nullopt when its decryption failed, which has been reported.
std::optional<std::string> ReadPassword(const std::string& field, const security::RsaKeyPair* key,
                                        platform::UserInterface& ui) {
  // The marker for no password is returned unchanged, without decoding. Otherwise the field is
  // Base64 text, which with a key holds RSA ciphertext and without one the password itself.
  if (field == kNoPassword) return field;
  if (key == nullptr) return TrailerBase64(field);
  try {
    return security::RsaDecrypt(TrailerBase64(field), *key);
  } catch (const std::exception& error) {
    ui.ShowErrorBox("Error while decrypting password: " + ErrorClassName(error) + "\r\n" + error.what());
    return std::nullopt;
  }
}

}  // namespace

// The comparison is exact, so the extension needs its dot and lower case.
bool IsWordJobFile(std::string_view extension) {
  return extension == ".wdoc";
}

bool IsExcelJobFile(std::string_view extension) {
  return extension == ".wxls";
}

void ReadWordOptions(const std::filesystem::path& path, const security::RsaKeyPair* key,
                     TWDOCOptions& options, platform::UserInterface& ui) {
  const std::vector<std::string> fields = ReadFileTrailer(path, 5);
  TWDOCOptions read;
  read.DuplexMessage = kDefaultDuplexMessage;
  read.PageRange = fields[0];
  read.ReverseOrder = TrailerFlag(fields[1]);
  read.ManualDuplex = TrailerFlag(fields[3]);
  // "D" keeps the default message set above; any other field is Base64 text.
  if (fields[4] != "D") read.DuplexMessage = TrailerBase64(fields[4]);
  std::optional<std::string> password = ReadPassword(fields[2], key, ui);
  // Nothing has been written to `options` yet, so the caller's values survive a failed decryption.
  if (!password) return;
  read.Password = std::move(*password);
  options = std::move(read);
}

void ReadExcelOptions(const std::filesystem::path& path, const security::RsaKeyPair* key,
                      TWXLSOptions& options, platform::UserInterface& ui) {
  const std::vector<std::string> fields = ReadFileTrailer(path, 3);
  TWXLSOptions read;
  // Both page numbers are converted before the password, so a bad number throws before any
  // decryption message can appear.
  read.FromPage = TrailerInteger(fields[0]);
  read.ToPage = TrailerInteger(fields[1]);
  std::optional<std::string> password = ReadPassword(fields[2], key, ui);
  if (!password) return;
  read.Password = std::move(*password);
  options = std::move(read);
}

}  // namespace korvalen::render
