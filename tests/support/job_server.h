#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/server_process.h"
#include "support/temp_dir.h"

namespace korvalen::test {

// One request as the job server received it (a line of its log).
struct ServerRequest {
  int seq = 0;
  std::string method;
  std::string target;  // the request target as sent, query included
  std::string path;
  std::string query;                                         // raw, still percent-encoded
  std::vector<std::pair<std::string, std::string>> headers;  // in order, repeats kept
  std::string body;
  bool tls = false;
  std::optional<int> response;  // index of the script entry that answered; none: 404, nothing matched

  // The first value of header `name` (any case); empty when it is absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

struct JobServerOptions {
  // Empty: plain HTTP. Otherwise HTTPS with this certificate of the test PKI ("localhost", "wrong-host",
  // "expired", "untrusted"; see TestEnv::ServerCert).
  std::string tls_cert{};
  std::string tls_min{};  // "1.0" .. "1.3"; empty: the system's choice
  std::string tls_max{};
  std::string host = "127.0.0.1";  // the host name Url() puts in front of the path
};

// tests/env/job_server.py, started for one test with a script of answers (see tests/env/README.md),
// ended when the object ends. Plain HTTP works without the shared environment; HTTPS takes its
// certificate from the environment's PKI. A relative body_file in the script is looked up in folder();
// the file must exist before the server starts.
class JobServer {
 public:
  explicit JobServer(const nlohmann::json& script, JobServerOptions options = {});

  int port() const { return port_; }
  std::string Origin() const;                    // "http(s)://<host>:<port>"
  std::string Url(std::string_view path) const;  // Origin() + path
  const std::filesystem::path& folder() const { return dir_.path(); }

  // Every request logged so far, in arrival order. A request is logged before it is answered.
  std::vector<ServerRequest> Requests() const;

 private:
  std::vector<std::string> Command() const;

  TempDir dir_;
  JobServerOptions options_;
  std::unique_ptr<ServerProcess> process_;
  int port_ = 0;
};

}  // namespace korvalen::test
