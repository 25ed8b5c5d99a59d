// korvalen-bench-decrypt CLIENT_KEY_XML COOKIE_FILE ENCRYPTED_FILE [--sha256]
//
// Decrypts one encrypted job file into memory the way a document path does, from the key pair and the
// cookie value, and ends. With --sha256 it prints the digest of the plain bytes, so that the run script can
// check the result against the original; timed runs leave it out.
#include <openssl/evp.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "security/job_file_decryption.h"
#include "security/rsa_key_xml.h"

namespace {

std::string ReadWhole(const char* path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) throw std::runtime_error(std::string("cannot read ") + path);
  std::string text(static_cast<size_t>(file.tellg()), '\0');
  file.seekg(0);
  if (!file.read(text.data(), static_cast<std::streamsize>(text.size())))
    throw std::runtime_error(std::string("cannot read ") + path);
  return text;
}

std::string Sha256Hex(const korvalen::security::PlainBytes& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  std::string hex;
  char pair[3];
  for (unsigned int i = 0; i < size; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: korvalen-bench-decrypt CLIENT_KEY_XML COOKIE_FILE ENCRYPTED_FILE [--sha256]\n";
    return 2;
  }
  try {
    korvalen::security::RsaKeyPair key = korvalen::security::ReadPrivateKeyXml(ReadWhole(argv[1]));
    std::string cookie = ReadWhole(argv[2]);
    std::ifstream input(argv[3], std::ios::binary);
    if (!input) throw std::runtime_error(std::string("cannot open ") + argv[3]);
    korvalen::security::PlainBytes plain;
    korvalen::security::DecryptJobFile(input, plain, cookie, key);
    if (argc > 4 && std::string(argv[4]) == "--sha256") std::cout << Sha256Hex(plain) << "\n";
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
  return 0;
}
