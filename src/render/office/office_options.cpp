/*
 * Turns the trailer fields of a job file into option records, five fields for a word processing
 * document and three for a workbook. Both readers fill a local record and hand it over as their
 * last step, so a field that throws halfway cannot leave the caller with a mixture of old and new
 * values.
 */
#include "render/office/office_options.h"

#include <exception>
#include <optional>
#include <vector>

#include "common/error_class_name.h"
#include "render/duplex_prompt.h"
#include "render/options_trailer.h"
#include "security/rsa_decrypt.h"

namespace korvalen::render {
namespace {

// The password field; nullopt when its decryption failed, which has been reported.
std::optional<std::string> ReadPassword(const std::string& field, const security::RsaKeyPair* key,
                                        platform::UserInterface& ui) {
  // "N" is passed on unchanged, so callers must compare the result with kNoPassword before using
  // it.
  if (field == kNoPassword) return field;
  // Without a key the field is plain Base64; with one, the decoded bytes are the ciphertext.
  if (key == nullptr) return TrailerBase64(field);
  try {
    return security::RsaDecrypt(TrailerBase64(field), *key);
  } catch (const std::exception& error) {
    ui.ShowErrorBox("Error while decrypting password: " + ErrorClassName(error) + "\r\n" + error.what());
    return std::nullopt;
  }
}

}  // namespace

void ReadWordOptions(const std::filesystem::path& path, const security::RsaKeyPair* key,
                     TWDOCOptions& options, platform::UserInterface& ui) {
  const std::vector<std::string> fields = ReadTrailerFieldsOfFile(path, 5);
  TWDOCOptions read;
  read.DuplexMessage = kDefaultDuplexMessage;
  read.PageRange = fields[0];
  read.ReverseOrder = TrailerFlag(fields[1]);
  read.ManualDuplex = TrailerFlag(fields[3]);
  // "D" keeps the default message set above; any other value is read as Base64.
  if (fields[4] != "D") read.DuplexMessage = TrailerBase64(fields[4]);
  std::optional<std::string> password = ReadPassword(fields[2], key, ui);
  if (!password) return;
  read.Password = std::move(*password);
  options = std::move(read);
}

void ReadExcelOptions(const std::filesystem::path& path, const security::RsaKeyPair* key,
                      TWXLSOptions& options, platform::UserInterface& ui) {
  const std::vector<std::string> fields = ReadTrailerFieldsOfFile(path, 3);
  TWXLSOptions read;
  // Zero is a legal value here: PrintExcelWorkbook takes a bound of 0 or less as not given.
  read.FromPage = TrailerInteger(fields[0]);
  read.ToPage = TrailerInteger(fields[1]);
  std::optional<std::string> password = ReadPassword(fields[2], key, ui);
  if (!password) return;
  read.Password = std::move(*password);
  options = std::move(read);
}

}  // namespace korvalen::render
