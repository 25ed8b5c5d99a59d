/*
 * Finds and loads the RSA private key that the installation signs with. SigningKeyFile picks the
 * path; LoadSigningKey reads that file into a KeyFileText and hands the text to ReadPrivateKeyXml.
 * Read and parse failures both leave through Fail, as a SigningKeyError that names the file.
 */
#include "security/signing_key.h"

#include <cstdlib>
#include <string>

#include "platform/file_access.h"
#include "security/crypto_provider.h"
#include "security/rsa_key_xml.h"
#include "security/security_error.h"

namespace korvalen::security {
namespace {

// A 4096-bit key in this form takes about 3.5 KB; anything far beyond is not a key file.
constexpr std::size_t kMaxKeyFileSize = 64 * 1024;

// Owns the key's XML while it is parsed. Copying is deleted so that this class makes no second
// buffer, and the destructor wipes the text whether parsing returns or throws.
class KeyFileText {
 public:
  explicit KeyFileText(const std::filesystem::path& file);
  ~KeyFileText() { WipeBytes(text_.data(), text_.size()); }
  KeyFileText(const KeyFileText&) = delete;
  KeyFileText& operator=(const KeyFileText&) = delete;

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Marked noreturn because LoadSigningKey ends in a handler that calls this and has no value to
// return.
[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& why) {
  throw SigningKeyError("The signing key file " + file.string() + " " + why);
}

KeyFileText::KeyFileText(const std::filesystem::path& file) {
  try {
    platform::ReadRegularFile(file, kMaxKeyFileSize, text_);
  } catch (const platform::FileReadError& error) {
    if (error.problem() == platform::FileProblem::kNotRegular) Fail(file, "is not a regular file.");
    if (error.problem() == platform::FileProblem::kTooLarge) Fail(file, "is too large to hold an RSA key.");
    Fail(file, std::string("cannot be read: ") + error.what() + ".");
  }
  if (text_.empty()) Fail(file, "is empty.");
}

}  // namespace

std::filesystem::path SigningKeyFile() {
  const char* configured = std::getenv(kSigningKeyFileVariable);
  return configured != nullptr && configured[0] != '\0' ? configured : kDefaultSigningKeyFile;
}

RsaKeyPair LoadSigningKey(const std::filesystem::path& file) {
  KeyFileText key_file(file);
  try {
    return ReadPrivateKeyXml(key_file.text());
  } catch (const SecurityError& error) {
    Fail(file, std::string("is not a usable RSA private key: ") + error.what() + ".");
  }
}

}  // namespace korvalen::security
