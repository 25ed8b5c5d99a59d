/*
 * Makes a signing key with one Python tool and runs another as a child process that acts as the
 * job server of a test. The constructor puts the catalog into its folder, starts the child and
 * waits for the port it prints, so Url is usable once construction succeeds. Log rereads the
 * server's log file at every call.
 */
#include "reference_server.h"

#include <fstream>
#include <stdexcept>

#include "support/process.h"

namespace korvalen::test {
namespace {

constexpr char kPython[] = "/usr/bin/python3";

}  // namespace

std::filesystem::path ToolsDir() {
  return TestsDir().parent_path() / "tools";
}

SigningKey MakeSigningKey(const std::filesystem::path& folder) {
  ProcessOptions options;
  options.env = BaseEnvironment();
  const ProcessResult made = RunProcess(
      {kPython, (ToolsDir() / "korvalen_jobs.py").string(), "make-signing-key", folder.string()}, options);
  if (made.exit_code != 0) throw std::runtime_error("make-signing-key failed: " + made.err);
  return {folder / "signing-key.xml", folder / "signing-public.pem"};
}

ReferenceServer::ReferenceServer(const nlohmann::json& jobs,
                                 const std::filesystem::path& signing_public_pem) {
  WriteFile(dir_ / "catalog.json", nlohmann::json{{"jobs", jobs}}.dump(2));
  process_ = std::make_unique<ServerProcess>(
      std::vector<std::string>{kPython, (ToolsDir() / "korvalen_job_server.py").string(), "--jobs",
                               (dir_ / "catalog.json").string(), "--signing-public-key",
                               signing_public_pem.string(), "--log", (dir_ / "log.jsonl").string()},
      BaseEnvironment(), dir_ / "server.err");
  // The child picks the port and announces it: "PORT 40123" passes the prefix check, and the text
  // from position 5 on gives 40123.
  const std::string line = process_->ReadLine(std::chrono::seconds(20));
  if (line.rfind("PORT ", 0) != 0) throw std::runtime_error("the reference server said: " + line);
  port_ = std::stoi(line.substr(5));
}

std::string ReferenceServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<nlohmann::json> ReferenceServer::Log() const {
  std::vector<nlohmann::json> entries;
  // While no log file exists the stream fails to open and the result is an empty list.
  std::ifstream in(dir_ / "log.jsonl");
  for (std::string line; std::getline(in, line);) entries.push_back(nlohmann::json::parse(line));
  return entries;
}

}  // namespace korvalen::test
