#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "security/plain_bytes.h"
#include "support/temp_dir.h"

namespace korvalen::security::test {

// Runs one of the independent tools (openssl, Debian's python3 with the server-side script) without a
// shell and returns its standard output; a failing tool throws with its standard error.
std::string Tool(const std::vector<std::string>& argv);

// `openssl <arguments> -in <file holding input> -out <file>` and the bytes it wrote. Data goes through
// files, not pipes, so that large inputs cannot stall the tool and the test against each other.
std::string OpenSsl(const std::vector<std::string>& arguments, const std::string& input);

// The result of a tool whose failure is part of the test.
struct ToolRun {
  int exit_code = -1;
  std::string out;
};
ToolRun TryTool(const std::vector<std::string>& argv);

// The server's half of an encrypted download, built only from openssl and the Python script beside this
// file: it takes the public-key text the client sent and encrypts values for it.
class Server {
 public:
  explicit Server(const std::string& public_key_text);

  // base64(RSAES-PKCS1-v1_5(plain)) for the client's key, without line breaks.
  std::string EncryptField(std::string_view plain) const;
  // The raw 128-byte block.
  std::string EncryptBlock(std::string_view plain) const;
  // base64(RSA(passphrase)) + "|" + base64(RSA(salt)) + "|" + base64(RSA(iv)) + "|" +
  // base64(RSA(iterations)).
  std::string Cookie(std::string_view passphrase, std::string_view salt, std::string_view iv,
                     std::string_view iterations) const;

  const std::string& public_pem_file() const { return public_pem_; }

 private:
  korvalen::test::TempDir dir_;
  std::string public_pem_;
};

// `openssl enc -aes-256-cbc -pbkdf2 -md sha1`: the job file the server sends (no header, PKCS #7 padding).
// `salt` is 8 raw bytes and `iv` 16; `no_padding` leaves the padding to the caller, for broken files.
std::string OpenSslEncrypt(const std::string& plain, const std::string& passphrase, const std::string& salt,
                           const std::string& iv, int iterations, bool no_padding = false);

std::string Hex(std::string_view bytes);

inline std::string Text(const PlainBytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}
inline PlainBytes Bytes(std::string_view text) {
  return PlainBytes(text.begin(), text.end());
}

// Deterministic bytes of every value, for documents of a given size.
std::string SampleBytes(size_t size, unsigned seed = 1);

}  // namespace korvalen::security::test
