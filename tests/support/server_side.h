#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "security/plain_bytes.h"
#include "security/rsa_key_pair.h"
#include "support/temp_dir.h"

namespace korvalen::security::test {

// `openssl <arguments> -in <file holding input> -out <file>` and the bytes it wrote. Data goes through
// files, not pipes, so that large inputs cannot stall the tool and the test against each other.
std::string OpenSsl(const std::vector<std::string>& arguments, const std::string& input);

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

// The server's side of an encrypted download for one client key: the cookie with the pass phrase, salt, IV
// and iteration count of the job files, each encrypted for that key, and the job files encrypted with them.
// Plain bytes whose encryption with JobFileEncryption's pass phrase is known not to decrypt with another:
// its padding does not check out.
inline constexpr std::string_view kFixedPlainText = "A job file that another pass phrase cannot decrypt.\n";

class JobFileEncryption {
 public:
  static constexpr std::string_view kPassPhrase = "pass phrase";

  explicit JobFileEncryption(const RsaKeyPair& client_key);

  // The cookie value; with another pass phrase than kPassPhrase the job files do not decrypt.
  std::string Cookie(std::string_view passphrase = kPassPhrase) const;
  // A job file as the server sends it: `plain` encrypted with kPassPhrase.
  std::string Encrypt(const std::string& plain) const;
  // A field (a PDF or document password) encrypted for the client's key.
  std::string EncryptField(std::string_view plain) const { return server_.EncryptField(plain); }

 private:
  Server server_;
};

// An installation signing key made by openssl: its private half in the XML form the client reads, written
// by the server-side script (`xml_options` "--d-last", "--indent" give other layouts of it), and the public
// half the server verifies signatures with.
class SigningKeyFiles {
 public:
  explicit SigningKeyFiles(const std::vector<std::string>& xml_options = {});

  std::filesystem::path pem() const { return dir_ / "signing.pem"; }
  std::filesystem::path public_pem() const { return dir_ / "signing-public.pem"; }
  std::filesystem::path xml() const { return dir_ / "signing-key.xml"; }
  const korvalen::test::TempDir& dir() const { return dir_; }

  // What the server does with a signature sent in base64: whether it verifies over `text` with the public
  // half (SHA-1, PKCS #1 v1.5).
  bool Verifies(const std::string& text, const std::string& signature_base64) const;

 private:
  korvalen::test::TempDir dir_;
};

// `openssl enc -aes-256-cbc -pbkdf2 -md sha1`: the job file the server sends (no header, PKCS #7 padding).
// `salt` is 8 raw bytes and `iv` 16; `no_padding` leaves the padding to the caller, for broken files.
std::string OpenSslEncrypt(const std::string& plain, const std::string& passphrase, const std::string& salt,
                           const std::string& iv, int iterations, bool no_padding = false);

std::string Hex(std::string_view bytes);

// A percent-encoded query value as the server reads it (Python's urllib).
std::string QueryValue(const std::string& encoded);

inline std::string Text(const PlainBytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}
inline PlainBytes Bytes(std::string_view text) {
  return PlainBytes(text.begin(), text.end());
}

// Deterministic bytes of every value, for documents of a given size.
std::string SampleBytes(size_t size, unsigned seed = 1);

}  // namespace korvalen::security::test
