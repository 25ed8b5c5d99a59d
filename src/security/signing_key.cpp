#include "security/signing_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "security/crypto_provider.h"
#include "security/rsa_key_xml.h"
#include "security/security_error.h"

namespace korvalen::security {
namespace {

// A 4096-bit key in this form takes about 3.5 KB; anything far beyond is not a key file.
constexpr off_t kMaxKeyFileSize = 64 * 1024;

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

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& why) {
  throw SigningKeyError("The signing key file " + file.string() + " " + why);
}

KeyFileText::KeyFileText(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) Fail(file, std::string("cannot be read: ") + std::strerror(errno) + ".");
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) Fail(file, "is not a regular file.");
  if (info.st_size > kMaxKeyFileSize) Fail(file, "is too large to hold an RSA key.");
  text_.resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < text_.size()) {
    ssize_t got = ::read(fd, text_.data() + done, text_.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail(file, std::string("cannot be read: ") + std::strerror(errno) + ".");
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  text_.resize(done);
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
