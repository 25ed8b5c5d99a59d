/*
 * Does the server's cryptography for tests with the openssl tool and a Python script. The client's
 * public key goes through the script to become a PEM file, with which openssl encrypts the fields
 * that make up a cookie. Job files are encrypted with the same salt, IV and iteration count that
 * the cookie carries, so a client that decrypts the cookie can derive their key. For signatures
 * the direction turns round: a key pair is made here, and openssl checks what was signed with its
 * private half.
 */
#include "support/server_side.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "security/rsa_key_xml.h"
#include "support/tool_run.h"

namespace korvalen::security::test {

using korvalen::test::ReadFile;
using korvalen::test::RunTool;
using korvalen::test::TempDir;
using korvalen::test::ToolResult;
using korvalen::test::TryTool;
using korvalen::test::WriteFile;

std::string OpenSsl(const std::vector<std::string>& arguments, const std::string& input) {
  TempDir dir;
  WriteFile(dir / "in", input);
  std::vector<std::string> argv = {"openssl"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // Added last, so `arguments` has to begin with the openssl subcommand and must not name files of
  // its own this way.
  argv.insert(argv.end(), {"-in", (dir / "in").string(), "-out", (dir / "out").string()});
  RunTool(argv);
  return ReadFile(dir / "out");
}

Server::Server(const std::string& public_key_text) {
  WriteFile(dir_ / "client-key.xml", public_key_text);
  public_pem_ = (dir_ / "client-key.pem").string();
  // The script prints the PEM text on its standard output, and that is what gets stored.
  WriteFile(public_pem_, RunTool({"/usr/bin/python3", KORVALEN_SERVER_SIDE_SCRIPT, "public-pem",
                                  (dir_ / "client-key.xml").string()}));
}

std::string Server::EncryptBlock(std::string_view plain) const {
  // This padding takes at least 11 bytes, so a 128-byte block holds at most 117 bytes of `plain`.
  // It is random, so encrypting the same value twice gives different blocks.
  return OpenSsl(
      {"pkeyutl", "-encrypt", "-pubin", "-inkey", public_pem_, "-pkeyopt", "rsa_padding_mode:pkcs1"},
      std::string(plain));
}

std::string Server::EncryptField(std::string_view plain) const {
  // -A keeps the base64 on one line: 128 bytes become 172 characters.
  std::string text = OpenSsl({"base64", "-A"}, EncryptBlock(plain));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string Server::Cookie(std::string_view passphrase, std::string_view salt, std::string_view iv,
                           std::string_view iterations) const {
  // "|" is not a base64 character, so the four fields can be split without escaping.
  return EncryptField(passphrase) + "|" + EncryptField(salt) + "|" + EncryptField(iv) + "|" +
         EncryptField(iterations);
}

namespace {

constexpr char kSalt[] = "saltsalt";
// Exactly 16 bytes, the AES block size; the salt above is 8.
constexpr char kIv[] = "initialisation v";
constexpr int kIterations = 1000;

}  // namespace

JobFileEncryption::JobFileEncryption(const RsaKeyPair& client_key) : server_(ExportPublicKey(client_key)) {}

std::string JobFileEncryption::Cookie(std::string_view passphrase) const {
  // The iteration count travels as decimal text, "1000", not as a binary number.
  return server_.Cookie(passphrase, kSalt, kIv, std::to_string(kIterations));
}

std::string JobFileEncryption::Encrypt(const std::string& plain) const {
  return OpenSslEncrypt(plain, std::string(kPassPhrase), kSalt, kIv, kIterations);
}

SigningKeyFiles::SigningKeyFiles(const std::vector<std::string>& xml_options) {
  RunTool({"openssl", "genrsa", "-out", pem().string(), "1024"});
  // Derived from the private file, so it has to follow genrsa.
  RunTool({"openssl", "pkey", "-in", pem().string(), "-pubout", "-out", public_pem().string()});
  std::vector<std::string> argv = {"/usr/bin/python3", KORVALEN_SERVER_SIDE_SCRIPT, "signing-key",
                                   pem().string()};
  argv.insert(argv.end(), xml_options.begin(), xml_options.end());
  WriteFile(xml(), RunTool(argv));
}

bool SigningKeyFiles::Verifies(const std::string& text, const std::string& signature_base64) const {
  WriteFile(dir_ / "text", text);
  // openssl wants the raw signature bytes, so the base64 is undone first.
  WriteFile(dir_ / "signature", OpenSsl({"base64", "-d", "-A"}, signature_base64));
  const ToolResult run = TryTool({"openssl", "dgst", "-sha1", "-verify", public_pem().string(), "-signature",
                                  (dir_ / "signature").string(), (dir_ / "text").string()});
  return run.exit_code == 0 && run.out == "Verified OK\n";
}

std::string OpenSslEncrypt(const std::string& plain, const std::string& passphrase, const std::string& salt,
                           const std::string& iv, int iterations, bool no_padding) {
  std::vector<std::string> argv = {"enc",
                                   "-aes-256-cbc",
                                   "-pbkdf2",
                                   "-md",
                                   "sha1",
                                   "-iter",
                                   std::to_string(iterations),
                                   "-S",
                                   Hex(salt),
                                   "-iv",
                                   Hex(iv),
                                   "-pass",
                                   "pass:" + passphrase};
  // Without padding, the length of `plain` must be a multiple of 16. With it, 1 to 16 bytes are
  // added, so 16 bytes of plain text become 32.
  if (no_padding) argv.push_back("-nopad");
  std::string cipher = OpenSsl(argv, plain);
  // Some openssl releases write their own "Salted__" header even with an explicit salt; the server's files
  // have none.
  if (cipher.size() >= 16 && cipher.compare(0, 8, "Salted__") == 0 && cipher.compare(8, 8, salt) == 0)
    cipher.erase(0, 16);
  return cipher;
}

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  // Unsigned, because a negative char would index before the digits. Byte 0xA5 gives 10 and 5, so
  // "a5".
  for (unsigned char c : bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

std::string QueryValue(const std::string& encoded) {
  return RunTool({"/usr/bin/python3", KORVALEN_SERVER_SIDE_SCRIPT, "unquote", encoded});
}

std::string SampleBytes(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  // Unsigned arithmetic wraps at 32 bits, so a size and seed give the same bytes on every
  // platform, and a shorter sample is the start of a longer one.
  uint32_t state = seed * 2654435761u + 1;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    // The top byte is used because the low bits of such a generator repeat quickly; the lowest
    // merely alternates.
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

}  // namespace korvalen::security::test
