#pragma once

#include <filesystem>
#include <string_view>

namespace korvalen::test {

struct TlsFiles {
  std::filesystem::path cert;
  std::filesystem::path key;
};

// A server certificate of the test PKI: "localhost" (valid for localhost and 127.0.0.1), "wrong-host",
// "expired" or "untrusted" (signed by a CA nobody trusts). The Linux suite takes it from the shared
// environment, the Windows tests from the PKI that tests/windows/tools/test_servers.py made for them.
TlsFiles ServerCertFiles(std::string_view name);

}  // namespace korvalen::test
