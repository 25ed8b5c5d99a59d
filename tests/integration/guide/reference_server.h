#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "support/server_process.h"
#include "support/temp_dir.h"

namespace korvalen::test {

// The folder of the web developer's tools (tools/ of the source tree).
std::filesystem::path ToolsDir();

// An installation signing key made by tools/korvalen_jobs.py: the private key in the client's XML form and
// the public half for the server.
struct SigningKey {
  std::filesystem::path private_xml;
  std::filesystem::path public_pem;
};
SigningKey MakeSigningKey(const std::filesystem::path& folder);

// tools/korvalen_job_server.py with a catalog of jobs (the "jobs" object of its catalog file), started for
// one test and ended by its pid when the object ends. Extra files the catalog names by "path" are put into
// folder() before the server starts.
class ReferenceServer {
 public:
  ReferenceServer(const nlohmann::json& jobs, const std::filesystem::path& signing_public_pem);

  std::string Url(std::string_view path) const;
  const std::filesystem::path& folder() const { return dir_.path(); }
  // What the server logged so far, one object per request, in arrival order.
  std::vector<nlohmann::json> Log() const;

 private:
  TempDir dir_;
  std::unique_ptr<ServerProcess> process_;
  int port_ = 0;
};

}  // namespace korvalen::test
