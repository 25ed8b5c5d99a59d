/*
 * Reads the description of the running test environment and turns it into paths, names and the
 * variables a program under test is started with. Load() parses env.json into description_, and
 * the getters look up their values there through At() at each call, so a missing entry shows up
 * when it is first asked for. ProgramEnvironment() combines those values with BaseEnvironment()
 * and private folders in the caller's TempDir.
 */
#include "support/test_env.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "support/process.h"
#include "support/windows_program.h"

namespace korvalen::test {

TestEnv TestEnv::Load() {
  const char* dir = std::getenv("KORVALEN_TESTENV");
  if (dir == nullptr || dir[0] == '\0')
    throw std::runtime_error(
        "KORVALEN_TESTENV is not set: run through ctest, which starts the test environment");
  std::filesystem::path file = std::filesystem::path(dir) / "env.json";
  std::ifstream in(file);
  if (!in)
    throw std::runtime_error(file.string() +
                             " is missing: run through ctest, which starts the test environment "
                             "(or tests/env/testenv.py start " +
                             dir + ")");
  try {
    // Parse errors derive from json::exception, so the catch below can add the file's name to
    // them.
    return TestEnv(nlohmann::json::parse(in));
  } catch (const nlohmann::json::exception& error) {
    throw std::runtime_error(file.string() + " is not valid: " + error.what());
  }
}

TestEnv::TestEnv(nlohmann::json description) : description_(std::move(description)) {}

// Walks down one key at a time and keeps the path so far for the message: without a default queue
// it says that env.json has no /cups/default_queue. The reference points into description_, so it
// is good only while this object lives and is unchanged.
const nlohmann::json& TestEnv::At(std::initializer_list<std::string_view> keys) const {
  const nlohmann::json* node = &description_;
  std::string path;
  for (std::string_view key : keys) {
    path += "/" + std::string(key);
    auto found = node->find(key);
    // find() gives end() for a value that is not an object, so calling it before this check does
    // no harm.
    if (!node->is_object() || found == node->end())
      throw std::runtime_error("env.json has no " + path + ": restart the test environment");
    node = &*found;
  }
  return *node;
}

std::filesystem::path TestEnv::dir() const {
  return At({"dir"}).get<std::string>();
}
std::string TestEnv::CupsServer() const {
  return At({"cups_server"}).get<std::string>();
}
std::string TestEnv::DefaultQueue() const {
  return At({"cups", "default_queue"}).get<std::string>();
}
int TestEnv::SocketListenerPort() const {
  return At({"socket_listener", "port"}).get<int>();
}
std::string TestEnv::EverywherePrinterUri() const {
  return At({"everywhere", "printer_uri"}).get<std::string>();
}
std::filesystem::path TestEnv::CupsErrorLog() const {
  return At({"cups", "error_log"}).get<std::string>();
}
std::filesystem::path TestEnv::CaFile() const {
  return At({"pki", "ca"}).get<std::string>();
}
std::filesystem::path TestEnv::CaBundle() const {
  return At({"pki", "ca_bundle"}).get<std::string>();
}
std::filesystem::path TestEnv::UntrustedCaFile() const {
  return At({"pki", "untrusted_ca"}).get<std::string>();
}

std::vector<std::string> TestEnv::QueueNames() const {
  std::vector<std::string> names;
  // The library keeps object keys sorted, so the names come in alphabetical order and not in the
  // file's.
  for (const auto& [name, _] : At({"queues"}).items()) names.push_back(name);
  return names;
}

QueueInfo TestEnv::Queue(std::string_view name) const {
  // An unknown queue throws from At() with its path, while a field missing in a known queue throws
  // the JSON library's own exception from at().
  const nlohmann::json& queue = At({"queues", name});
  return {std::string(name), queue.at("device_uri").get<std::string>(), queue.at("model").get<std::string>(),
          queue.at("capture").get<std::string>()};
}

TlsFiles TestEnv::ServerCert(std::string_view name) const {
  const nlohmann::json& files = At({"pki", "certs", name});
  return {files.at("cert").get<std::string>(), files.at("key").get<std::string>()};
}

TlsFiles ServerCertFiles(std::string_view name) {
  // Reads and parses env.json at each call; a caller that already has a TestEnv can ask it
  // directly.
  return TestEnv::Load().ServerCert(name);
}

std::map<std::string, std::string> ProgramEnvironment(TempDir& temp) {
  return ProgramEnvironment(TestEnv::Load(), temp);
}

std::map<std::string, std::string> ProgramEnvironment(const TestEnv& env, TempDir& temp) {
  // The folders are made before their names go into the map, so the program finds them at its
  // start. Folders that already exist are accepted, so the same `temp` can serve several runs.
  std::filesystem::path home = temp / "home";
  std::filesystem::create_directories(home / ".config");
  std::filesystem::create_directories(temp / "tmp");
  // The base comes first, so the entries set below win over any of the same name.
  auto result = BaseEnvironment();
  result["HOME"] = home.string();
  result["XDG_CONFIG_HOME"] = (home / ".config").string();
  result["TMPDIR"] = (temp / "tmp").string();
  result["CUPS_SERVER"] = env.CupsServer();
  result["SSL_CERT_FILE"] = env.CaBundle().string();
  // Runs last, so that it gets the map with all the entries above in place.
  if (TestsWindowsProgram()) PrepareWindowsRun(result);
  return result;
}

}  // namespace korvalen::test
