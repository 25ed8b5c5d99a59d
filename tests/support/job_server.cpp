/*
 * Runs the Python job server for one test and turns its log into ServerRequest values. The
 * constructor writes the script, starts the process and waits for the line with its port, so a
 * constructed JobServer has a port to build URLs from. Script, log and error output share one
 * temporary folder. Requests() reads the log afresh on each call and decodes it line by line,
 * which lets a test look while the server is still running.
 */
#include "support/job_server.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "support/process.h"
#include "support/server_certs.h"

namespace korvalen::test {
namespace {

constexpr std::string_view kPython = "/usr/bin/python3";

// The form of std::equal with both ends also compares the lengths, so a name never matches a mere
// prefix. The casts are needed because std::tolower is undefined for negative char values.
bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// Our own decoder: the log is the oracle for what the program sent, so it must not share code with it.
std::string DecodeBase64(std::string_view text) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  // Each character adds six bits, and a byte is taken off the top once eight are there. For "TWE="
  // the first two characters give 'M' with four bits left, the third gives 'a' with two left, and
  // the padding ends the loop, dropping those two.
  for (char c : text) {
    if (c == '=') break;
    size_t value = kAlphabet.find(c);
    if (value == std::string_view::npos) throw std::runtime_error("job server log: bad base64 body");
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

// Reads each field with at(), so a log line that lacks one throws instead of leaving a default
// that a test could take for what was sent.
ServerRequest ParseRequest(const nlohmann::json& line) {
  ServerRequest request;
  request.seq = line.at("seq").get<int>();
  request.method = line.at("method").get<std::string>();
  request.target = line.at("target").get<std::string>();
  request.path = line.at("path").get<std::string>();
  request.query = line.at("query").get<std::string>();
  for (const auto& header : line.at("headers"))
    request.headers.emplace_back(header.at(0).get<std::string>(), header.at(1).get<std::string>());
  request.body = DecodeBase64(line.at("body_base64").get<std::string>());
  request.tls = line.at("tls").get<bool>();
  // A null stays an empty optional, which keeps "nothing matched" apart from script entry 0.
  if (!line.at("response").is_null()) request.response = line.at("response").get<int>();
  return request;
}

}  // namespace

std::string ServerRequest::Header(std::string_view name) const {
  // A header sent with an empty value gives the same result as an absent one; HasHeader tells them
  // apart.
  for (const auto& [key, value] : headers)
    if (SameName(key, name)) return value;
  return {};
}

bool ServerRequest::HasHeader(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return SameName(h.first, name); });
}

// Called from the constructor, so it may use only `dir_` and `options_`, which are set by then;
// the port is not known yet.
std::vector<std::string> JobServer::Command() const {
  std::vector<std::string> argv = {std::string(kPython), (TestsDir() / "env" / "job_server.py").string()};
  argv.insert(argv.end(),
              {"--script", (dir_ / "script.json").string(), "--log", (dir_ / "requests.jsonl").string()});
  if (!options_.tls_cert.empty()) {
    // Only HTTPS needs the shared environment (its PKI); plain HTTP works without it.
    TlsFiles files = ServerCertFiles(options_.tls_cert);
    argv.insert(argv.end(), {"--tls-cert", files.cert.string(), "--tls-key", files.key.string()});
  }
  if (!options_.tls_min.empty()) argv.insert(argv.end(), {"--tls-min", options_.tls_min});
  if (!options_.tls_max.empty()) argv.insert(argv.end(), {"--tls-max", options_.tls_max});
  return argv;
}

JobServer::JobServer(const nlohmann::json& script, JobServerOptions options) : options_(std::move(options)) {
  // Has to come before the process starts, since the command line names this file.
  WriteFile(dir_ / "script.json", script.dump(1));
  process_ = std::make_unique<ServerProcess>(Command(), BaseEnvironment(), dir_ / "server.err");
  std::string line;
  try {
    line = process_->ReadLine(std::chrono::seconds(20));
  } catch (const std::exception& error) {
    process_.reset();  // ends it, so that its error file is complete
    std::string err;
    // A failure to read the error file is swallowed so that it does not replace the start failure
    // reported below.
    try {
      err = ReadFile(dir_ / "server.err");
    } catch (const std::exception&) {
    }
    throw std::runtime_error(std::string("job server did not start: ") + error.what() + "\n" + err);
  }
  // Any other first line means that the start went wrong, and quoting it shows what was said. From
  // "PORT 8080" the number is read after the five characters of the prefix.
  if (line.rfind("PORT ", 0) != 0)
    throw std::runtime_error("job server said '" + line + "' instead of its port");
  port_ = std::stoi(line.substr(5));
}

std::string JobServer::Origin() const {
  return std::string(options_.tls_cert.empty() ? "http" : "https") + "://" + options_.host + ":" +
         std::to_string(port_);
}

std::string JobServer::Url(std::string_view path) const {
  return Origin() + std::string(path);
}

// The log is read once per call, so requests that arrive during the parsing show up only in the
// next call. An unfinished last line is left out and comes whole later.
std::vector<ServerRequest> JobServer::Requests() const {
  std::vector<ServerRequest> requests;
  std::string text = ReadFile(dir_ / "requests.jsonl");  // the server makes it before it says its port
  size_t start = 0;
  // Only whole lines: one still being written has no line end yet.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    requests.push_back(ParseRequest(nlohmann::json::parse(text.substr(start, end - start))));
  return requests;
}

}  // namespace korvalen::test
