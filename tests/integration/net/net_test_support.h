#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user_interface.h"
#include "support/job_server.h"
#include "support/process.h"
#include "support/server_process.h"
#include "support/temp_dir.h"

namespace korvalen::test {

// The real program with these arguments in `env`.
ProcessResult RunKorvalen(const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& env);

// The same, also measuring the largest resident size the program reached, in KiB.
ProcessResult RunKorvalenMeasured(const std::vector<std::string>& arguments,
                                  const std::map<std::string, std::string>& env, long& max_rss_kib);

// What the console surface prints for one box or report: "[title]", the text with LF line breaks, a blank
// line.
std::string ConsoleBlock(std::string_view title, std::string_view text);

// The "Date: " and "Server: " lines of a report with their values replaced by "*": they change from run to
// run.
std::string WithoutVaryingHeaders(std::string text);

// The lines of the "Stack Trace: " section of a console report, without the "Stack Trace: " itself.
std::vector<std::string> StackTraceLines(const std::string& console_text);

// The script of a job server: its answers, in order of preference.
nlohmann::json Answers(std::initializer_list<nlohmann::json> entries);

// A job server on `host`: plain HTTP when `cert` is empty, else HTTPS with that certificate of the test PKI
// and at most TLS version `tls_max` when given.
JobServerOptions Https(std::string cert, std::string host = "localhost", std::string tls_max = "");

// The user agent the program sends on this machine.
std::string ExpectedUserAgent();

// The attempt labels in order, for the ping and for the version report.
std::vector<std::string> AttemptLabels(bool version_report);

// A UI backend that keeps what it was asked to show.
struct Shown {
  std::string title;
  std::string text;
};
class RecordingUi {
 public:
  RecordingUi();
  platform::UserInterface& ui() { return ui_; }
  const std::vector<Shown>& shown() const { return *shown_; }

 private:
  std::shared_ptr<std::vector<Shown>> shown_ = std::make_shared<std::vector<Shown>>();
  platform::UserInterface ui_;
};

// A real HTTP proxy (tinyproxy) on loopback that asks for Basic credentials; ended with the object.
class Tinyproxy {
 public:
  Tinyproxy(std::string user, std::string password);
  int port() const { return port_; }

 private:
  TempDir dir_;
  int port_ = 0;
  std::unique_ptr<ServerProcess> process_;
};

}  // namespace korvalen::test
