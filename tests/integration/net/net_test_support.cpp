/*
 * Runs the Korvalen program as a child process and supplies what its network tests connect to or
 * compare with: expected console text, user agent, attempt labels, server options, a recording UI
 * and a proxy. Both run helpers build an argument vector and hand it to RunProcess with the
 * caller's environment and a limit of 120 seconds. StackTraceLines expects console text with LF
 * line breaks, so a recorded CRLF report has to pass through platform::ToConsoleText first.
 * RecordingUi and its backends share one vector, and the Tinyproxy constructor waits until the
 * proxy takes connections.
 */
#include "net_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <sstream>
#include <stdexcept>

#include "net/user_agent.h"
#include "platform/console_ui.h"
#include "platform/linux/linux_unique_fd.h"
#include "platform/os_version.h"
#include "settings/client_version.h"
#include "support/tcp_listener.h"
#include "support/wait_until.h"
#include "support/windows_program.h"

namespace korvalen::test {
namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Tries a real TCP connection, since only that shows the port is being listened on. If socket()
// fails, the result is false and connect is not called.
bool Accepts(int port) {
  platform::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address = Loopback(port);
  return fd && ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// Messages and reports land in one shared list, without their kind. Questions and the print dialog
// are answered at once and leave no entry, so no test waits for a person.
class RecordingBackend final : public platform::UiBackend {
 public:
  explicit RecordingBackend(std::shared_ptr<std::vector<Shown>> shown) : shown_(std::move(shown)) {}
  void ShowMessage(platform::MessageKind, std::string_view title, std::string_view text) override {
    shown_->push_back({std::string(title), std::string(text)});
  }
  void ShowReport(std::string_view title, std::string_view text) override {
    shown_->push_back({std::string(title), std::string(text)});
  }
  platform::Answer Ask(std::string_view, std::string_view, platform::Answer answer) override {
    return answer;
  }
  std::optional<platform::PrintDialogChoice> ShowPrintDialog(const std::vector<std::string>&,
                                                             const platform::PrintDialogChoice&) override {
    return std::nullopt;
  }

 private:
  std::shared_ptr<std::vector<Shown>> shown_;
};

}  // namespace

ProcessResult RunKorvalen(const std::vector<std::string>& arguments,
                          const std::map<std::string, std::string>& env) {
  std::vector<std::string> argv = ProgramCommand();
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ProcessOptions options;
  options.env = env;
  options.timeout = std::chrono::seconds(120);
  return RunProcess(argv, options);
}

ProcessResult RunKorvalenMeasured(const std::vector<std::string>& arguments,
                                  const std::map<std::string, std::string>& env, long& max_rss_kib) {
  // Python reports the children's peak resident size; it prints it last, on stdout, after the program.
  std::vector<std::string> argv = {
      "/usr/bin/python3", "-c",
      "import resource, subprocess, sys\n"
      "code = subprocess.run(sys.argv[1:]).returncode\n"
      "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, flush=True)\n"
      "sys.exit(code)\n",
      ProgramPath().string()};
  // With "-c", sys.argv[1:] starts behind the script text, so the program path and these arguments
  // form exactly the command Python runs.
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ProcessOptions options;
  options.env = env;
  options.timeout = std::chrono::seconds(120);
  ProcessResult result = RunProcess(argv, options);
  // stol needs a number at the start of stdout and throws otherwise, so this works for runs in
  // which the program itself writes nothing there. Linux gives ru_maxrss in KiB already.
  max_rss_kib = std::stol(result.out);
  return result;
}

std::string ConsoleBlock(std::string_view title, std::string_view text) {
  return "[" + std::string(title) + "]\n" + platform::ToConsoleText(text) + "\n\n";
}

// Each name begins with a line feed, so a match is possible only at the start of a line, and not
// on the very first one. "\nDate: Mon\n" becomes "\nDate: *\n".
std::string WithoutVaryingHeaders(std::string text) {
  for (std::string_view name : {"\nDate: ", "\nServer: "}) {
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
      const size_t value = at + name.size();
      // On a last line without a line feed, find returns npos; the length is then larger than the
      // rest, and replace stops at the end of the text.
      text.replace(value, text.find('\n', value) - value, "*");
    }
  }
  return text;
}

std::vector<std::string> StackTraceLines(const std::string& console_text) {
  std::vector<std::string> lines;
  const size_t start = console_text.find("Stack Trace: ");
  if (start == std::string::npos) return lines;
  // 13 is the length of "Stack Trace: ", so the first line starts with the first attempt's own
  // text.
  std::istringstream in(console_text.substr(start + 13));
  // A blank line ends the section. With CRLF it would read as "\r", not as empty, and the loop
  // would run on into the headers.
  for (std::string line; std::getline(in, line) && !line.empty();) lines.push_back(line);
  return lines;
}

nlohmann::json Answers(std::initializer_list<nlohmann::json> entries) {
  // Starting from an explicit array keeps a single entry an array of one; a braced json value may
  // become an object, depending on the shape of its elements.
  nlohmann::json script = nlohmann::json::array();
  for (const nlohmann::json& entry : entries) script.push_back(entry);
  return script;
}

JobServerOptions Https(std::string cert, std::string host, std::string tls_max) {
  JobServerOptions options;
  options.tls_cert = std::move(cert);
  options.tls_max = std::move(tls_max);
  options.host = std::move(host);
  return options;
}

std::string ExpectedUserAgent() {
  if (TestsWindowsProgram())
    return "ZELT/" + std::string(settings::kClientVersion) + "(Windows; " + WineWindowsVersion() + ")";
  return net::UserAgent(std::string(settings::kClientVersion), platform::OsVersionText());
}

// The labels follow "HTTP Code: -1" in each line. The first attempt names no version; in the
// version report the TLS 1.3 label lacks the space before the dash.
std::vector<std::string> AttemptLabels(bool version_report) {
  return {" - Error: ",           version_report ? " (TLS 1.3)- Error: " : " (TLS 1.3) - Error: ",
          " (TLS 1.2) - Error: ", " (TLS 1.1) - Error: ",
          " (TLS 1.0) - Error: ", " (SSL3) - Error: ",
          " (SSL2) - Error: "};
}

// The lambda copies the shared pointer, so shown_ has to stay declared before ui_.
RecordingUi::RecordingUi()
    : ui_([shown = shown_]() -> std::unique_ptr<platform::UiBackend> {
        return std::make_unique<RecordingBackend>(shown);
      }) {}

Tinyproxy::Tinyproxy(std::string user, std::string password) {
  port_ = ClosedPort();  // free for the proxy to take
  WriteFile(dir_ / "tinyproxy.conf", "Port " + std::to_string(port_) +
                                         "\n"
                                         "Listen 127.0.0.1\n"
                                         "Timeout 60\n"
                                         "MaxClients 20\n"
                                         "Allow 127.0.0.1\n"
                                         "LogLevel Info\n"
                                         "LogFile \"" +
                                         (dir_ / "tinyproxy.log").string() + "\"\n" + "BasicAuth " + user +
                                         " " + password + "\n");
  // "-d" keeps tinyproxy in the foreground, so ServerProcess holds the proxy itself and not a
  // parent that has already exited.
  process_ = std::make_unique<ServerProcess>(
      std::vector<std::string>{"/usr/bin/tinyproxy", "-d", "-c", (dir_ / "tinyproxy.conf").string()},
      BaseEnvironment(), dir_ / "tinyproxy.err");
  WaitUntil([this] { return Accepts(port_); }, std::chrono::seconds(10),
            "tinyproxy to take connections on port " + std::to_string(port_),
            [this] { return "--- tinyproxy.err ---\n" + ReadFile(dir_ / "tinyproxy.err"); });
}

}  // namespace korvalen::test
