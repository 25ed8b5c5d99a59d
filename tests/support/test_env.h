#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "support/server_certs.h"
#include "support/temp_dir.h"

namespace korvalen::test {

struct QueueInfo {
  std::string name;
  std::string device_uri;
  std::string model;              // "raw", "everywhere" or the PPD file name
  std::filesystem::path capture;  // where the queue's device leaves each job
};

// The shared test environment that tests/env/testenv.py started, as described by its env.json.
class TestEnv {
 public:
  // Reads $KORVALEN_TESTENV/env.json; throws with a hint when the tests were not started through ctest.
  static TestEnv Load();
  explicit TestEnv(nlohmann::json description);

  std::filesystem::path dir() const;
  std::string CupsServer() const;  // the value for CUPS_SERVER
  std::string DefaultQueue() const;
  std::vector<std::string> QueueNames() const;
  QueueInfo Queue(std::string_view name) const;
  int SocketListenerPort() const;
  std::string EverywherePrinterUri() const;  // the IPP Everywhere printer itself, not its queue
  std::filesystem::path CupsErrorLog() const;

  std::filesystem::path CaFile() const;           // the trusted test CA
  std::filesystem::path CaBundle() const;         // system CAs plus the test CA, for SSL_CERT_FILE
  std::filesystem::path UntrustedCaFile() const;  // the CA that signed the "untrusted" certificate
  // A server certificate of the test PKI: "localhost" (valid for localhost and 127.0.0.1),
  // "wrong-host", "expired" or "untrusted" (signed by a CA nobody trusts).
  TlsFiles ServerCert(std::string_view name) const;

  const nlohmann::json& json() const { return description_; }

 private:
  const nlohmann::json& At(std::initializer_list<std::string_view> keys) const;

  nlohmann::json description_;
};

// The environment for running the real program against the test environment: BaseEnvironment() plus
// a private HOME, XDG_CONFIG_HOME and TMPDIR inside `temp` (made here), CUPS_SERVER, and SSL_CERT_FILE
// pointing at the bundle that trusts the test CA.
std::map<std::string, std::string> ProgramEnvironment(TempDir& temp);
std::map<std::string, std::string> ProgramEnvironment(const TestEnv& env, TempDir& temp);

}  // namespace korvalen::test
