/*
 * Builds the paths of a test certificate and its key in the folder KORVALEN_TEST_PKI_DIR names:
 * "expired" gives expired.pem and expired.key, without checking that they exist.
 */
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "support/server_certs.h"

namespace korvalen::test {

TlsFiles ServerCertFiles(std::string_view name) {
  const char* folder = std::getenv("KORVALEN_TEST_PKI_DIR");
  if (folder == nullptr || *folder == '\0')
    throw std::runtime_error("KORVALEN_TEST_PKI_DIR is not set: run the tests through ctest");
  const std::filesystem::path pki(folder);
  return {pki / (std::string(name) + ".pem"), pki / (std::string(name) + ".key")};
}

}  // namespace korvalen::test
