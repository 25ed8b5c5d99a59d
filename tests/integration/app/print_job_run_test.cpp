// Print jobs end to end: the real program started with a korvalenvi: link, as a browser does, fetches a job
// answer from the local job server and prints it on the shared cupsd's queues, a TCP listener, a pty pair
// and a FIFO.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <future>
#include <thread>

#include "settings/settings_file.h"
#include "platform/unique_fd.h"
#include "support/cups_capture.h"
#include "support/job_container.h"
#include "support/job_server.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

namespace korvalen::test {
namespace {

using platform::UniqueFd;

// A printer on loopback TCP that takes whatever connections arrived once the program has ended.
class TcpPrinter {
 public:
  TcpPrinter() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd_.get(), 16) != 0 ||
        ::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("no TCP listener");
    port_ = ntohs(address.sin_port);
  }
  int port() const { return port_; }

  // What each connection carried, in arrival order (the data of a job fits the socket buffers).
  std::vector<std::string> Connections() {
    std::vector<std::string> connections;
    for (UniqueFd client; (client = UniqueFd(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC)));) {
      std::string bytes;
      char buffer[65536];
      for (ssize_t n; (n = ::recv(client.get(), buffer, sizeof buffer, 0)) > 0;)
        bytes.append(buffer, size_t(n));
      connections.push_back(bytes);
    }
    return connections;
  }

 private:
  UniqueFd fd_;
  int port_ = 0;
};

// A loopback port on which nothing listens.
int ClosedPort() {
  return TcpPrinter().port();
}

// A FIFO with its reader, which collects everything until the test asks for it.
class FifoPrinter {
 public:
  explicit FifoPrinter(std::filesystem::path path) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("no FIFO");
    fd_ = UniqueFd(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    reader_ = std::async(std::launch::async, [this] {
      std::string bytes;
      char buffer[65536];
      while (!stop_) {
        pollfd ready = {fd_.get(), POLLIN, 0};
        if (::poll(&ready, 1, 50) <= 0) continue;
        ssize_t n = ::read(fd_.get(), buffer, sizeof buffer);
        if (n > 0) bytes.append(buffer, size_t(n));
        if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));  // writer gone: POLLHUP
      }
      return bytes;
    });
  }
  ~FifoPrinter() {
    stop_ = true;
    if (reader_.valid()) reader_.wait();
  }
  const std::filesystem::path& path() const { return path_; }
  // Everything written since it was made; the program has ended, so nothing more comes.
  std::string Received() {
    // The writer is gone once the program has ended; a last poll round drains what is left.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop_ = true;
    return reader_.get();
  }

 private:
  std::filesystem::path path_;
  UniqueFd fd_;
  std::atomic<bool> stop_ = false;
  std::future<std::string> reader_;
};

// A pty pair made by socat: the program writes to one end, the test reads the other.
class PtyPrinter {
 public:
  explicit PtyPrinter(const TempDir& dir)
      : port_((dir / "ttyPRINTER").string()), host_((dir / "ttyHOST").string()) {
    socat_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"socat", "pty,raw,echo=0,link=" + port_, "pty,raw,echo=0,link=" + host_},
        BaseEnvironment());
    for (int i = 0; i < 250 && !(std::filesystem::exists(port_) && std::filesystem::exists(host_)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    reader_ = UniqueFd(::open(host_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!reader_) throw std::runtime_error("socat made no pty pair");
  }
  const std::string& port() const { return port_; }
  // What arrived at the other end, once it stays quiet.
  std::string Received() {
    std::string bytes;
    pollfd ready = {reader_.get(), POLLIN, 0};
    while (::poll(&ready, 1, 500) > 0) {
      char buffer[65536];
      ssize_t n = ::read(reader_.get(), buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, size_t(n));
    }
    return bytes;
  }
  // The line settings the program left on its end, as stty reports them.
  std::string Settings() const {
    ProcessOptions options;
    options.env = BaseEnvironment();
    return RunProcess({"stty", "-a", "-F", port_}, options).out;
  }

 private:
  std::string port_, host_;
  std::unique_ptr<BackgroundProcess> socat_;
  UniqueFd reader_;
};

enum class Sink { kNone, kRawQueue, kOfficeQueue, kTcp, kFifo, kPty };

struct Case {
  std::string name;
  // (content, printer record) per job; "{tcp}", "{closed}", "{fifo}", "{pty}" and "{file}" in a record stand
  // for the listener's port, a port nobody listens on, the FIFO, the pty and a regular file.
  std::vector<std::pair<std::string, std::string>> jobs;
  Sink sink;
  std::vector<std::string> delivered;      // per spooler job or connection; one stream for FIFO and pty
  std::string boxes;                       // what the console shows
  std::vector<std::string> job_options{};  // each spooler job of the case has these options
  std::vector<std::string> line{};         // words stty shows for the pty after the run
};

std::string Record(unsigned char kind, const std::string& target = {}) {
  return PrinterRecord(kind, target);
}

std::string ErrorBox(const std::string& text) {
  return "[Korvalen Error]\n" + text + "\n\n";
}

class PrintJobRun : public testing::Test {
 protected:
  PrintJobRun()
      : env_(TestEnv::Load()),
        fifo_(temp_ / "printer-fifo"),
        pty_(temp_),
        raw_(env_, "raw-capture"),
        office_(env_, "office-600") {
    environment_ = ProgramEnvironment(env_, temp_);
    WriteFile(temp_ / "precious", "keep me");
    // The pty is a serial port only because the settings list it.
    settings::SettingsFile(std::filesystem::path(environment_["XDG_CONFIG_HOME"]) / settings::kApplicationTitle /
                      settings::kSettingsFileName)
        .Access("SerialPorts", "/dev/ttyNONE," + pty_.port());
  }

  std::string Expand(std::string record) const {
    const std::pair<std::string, std::string> names[] = {{"{tcp}", std::to_string(tcp_.port())},
                                                         {"{closed}", std::to_string(closed_port_)},
                                                         {"{fifo}", fifo_.path().string()},
                                                         {"{pty}", pty_.port()},
                                                         {"{file}", (temp_ / "precious").string()}};
    for (const auto& [name, value] : names)
      for (size_t at; (at = record.find(name)) != std::string::npos;) record.replace(at, name.size(), value);
    return record;
  }

  ProcessResult Print(const std::string& answer) {
    JobServer server(nlohmann::json::array({{{"path", "/job"}, {"body_base64", Base64(answer)}}}));
    ProcessOptions options;
    options.env = environment_;
    options.timeout = std::chrono::seconds(120);
    return RunProcess({ProgramPath().string(), "korvalenvi:" + server.Url("/job?id=7")}, options);
  }

  // What reached the sink; for the queues, also checks each spooler job's options and single copy.
  std::vector<std::string> Delivered(const Case& c) {
    std::vector<std::string> pieces;
    auto from_queue = [&](CaptureFolder& folder) {
      for (const CapturedJob& job : folder.WaitForNew(c.delivered.size())) {
        for (const std::string& option : c.job_options) EXPECT_TRUE(job.HasOption(option)) << job.options;
        if (!job.info.is_null()) {
          EXPECT_EQ(job.info.value("copies", 0), 1) << "one spooler job per copy";
        }
        pieces.push_back(c.job_options.empty() ? job.data : std::string());
      }
    };
    switch (c.sink) {
      case Sink::kRawQueue:
        from_queue(raw_);
        break;
      case Sink::kOfficeQueue:
        from_queue(office_);
        break;
      case Sink::kTcp:
        pieces = tcp_.Connections();
        break;
      case Sink::kFifo:
        pieces = {fifo_.Received()};
        break;
      case Sink::kPty:
        pieces = {pty_.Received()};
        break;
      case Sink::kNone:
        break;
    }
    return pieces;
  }

  // The office printer's duplex default as the CUPS tools see it with the program's saved options.
  std::string DuplexDefault() {
    ProcessOptions options;
    options.env = environment_;
    const std::string all = RunProcess({"lpoptions", "-p", "office-600", "-l"}, options).out;
    const size_t line = all.find("Duplex/");
    return line == std::string::npos ? all : all.substr(line, all.find('\n', line) - line);
  }

  static std::string Base64(const std::string& bytes);

  TempDir temp_;
  TestEnv env_;
  TcpPrinter tcp_;
  int closed_port_ = ClosedPort();
  FifoPrinter fifo_;
  PtyPrinter pty_;
  CaptureFolder raw_, office_;
  std::map<std::string, std::string> environment_;
};

std::string PrintJobRun::Base64(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kAlphabet[(value >> 18) & 63]);
    out.push_back(kAlphabet[(value >> 12) & 63]);
    out.push_back(i + 1 < bytes.size() ? kAlphabet[(value >> 6) & 63] : '=');
    out.push_back(i + 2 < bytes.size() ? kAlphabet[value & 63] : '=');
  }
  return out;
}

const std::string kLabel = std::string("^XA^FO50,50^A0N,40,40^FDlabel\x00\x01\xff\r\n^FS^XZ", 40);
const std::string kText =
    "qvbPF:note.wtxt|0|0|DejaVu Sans|12|0|0|0|0|000000|1|1|1|1\nto the office printer\n";

TEST_F(PrintJobRun, EveryKindOfTargetGetsItsBytes) {
  const std::string refused =
      "Could not connect to \"127.0.0.1\". Connection Error: " + std::to_string(ECONNREFUSED);
  const std::vector<Case> cases = {
      {"raw queue, one spooler job per copy",
       {{"PCC=3|" + kLabel, Record(1, "raw-capture")}},
       Sink::kRawQueue,
       {kLabel, kLabel, kLabel},
       ""},
      {"default printer", {{kLabel, Record(0)}}, Sink::kOfficeQueue, {kLabel}, ""},
      {"missing printer with fallback to the default",
       {{kLabel, Record(1, "No Such Printer|1|def|def|0")}},
       Sink::kOfficeQueue,
       {kLabel},
       ""},
      {"missing printer without fallback",
       {{kLabel, Record(1, "No Such Printer|0")}},
       Sink::kNone,
       {},
       ErrorBox("The specified printer name \"No Such Printer\" does not exist or is not installed in this "
                "machine.")},
      {"tray, paper and duplex",
       {{kText, Record(1, "office-600|0|Manual Feed|US Legal|2")}},
       Sink::kOfficeQueue,
       {""},
       "",
       {"InputSlot=Manual", "PageSize=Legal", "sides=two-sided-long-edge"}},
      {"tray and paper alone",
       {{kText, Record(1, "office-600|0|Tray 2|US Letter")}},
       Sink::kOfficeQueue,
       {""},
       "",
       {"InputSlot=Tray2", "PageSize=Letter"}},
      {"TCP, a connection per copy",
       {{"PCC=3|" + kLabel, Record(4, "127.0.0.1||{tcp}")}},
       Sink::kTcp,
       {kLabel, kLabel, kLabel},
       ""},
      {"TCP, host in the second field", {{kLabel, Record(4, "|localhost|{tcp}")}}, Sink::kTcp, {kLabel}, ""},
      {"TCP, refused on every copy",
       {{"PCC=2|" + kLabel, Record(4, "127.0.0.1||{closed}")}},
       Sink::kNone,
       {},
       ErrorBox(refused) + ErrorBox(refused)},
      {"TCP, port out of range",
       {{kLabel, Record(4, "127.0.0.1||70000")}},
       Sink::kNone,
       {},
       ErrorBox("Could not connect to \"127.0.0.1\".\nError: 22 - invalid port 70000")},
      {"serial pty with its line settings",
       {{"PCC=2|" + kLabel, Record(3, "{pty}|9600|7|2|1|2")}},
       Sink::kPty,
       {kLabel + kLabel},
       "",
       {},
       // A pty always keeps eight data bits and no parity enable (the kernel forces them); the rest stays.
       {"speed 9600 baud", "parodd", "cstopb", "crtscts", "-ixon", "-ixoff"}},
      {"serial pty, software handshake and defaults for unknown codes",
       {{kLabel, Record(3, "{pty}|9601|9|1|9|9")}},
       Sink::kPty,
       {kLabel},
       "",
       {},
       {"speed 110 baud", "-parodd", "-cstopb", "-crtscts", "ixon", "ixoff"}},
      {"serial, six fields needed",
       {{kLabel, Record(3, "{pty}|9600|8|0|0")}},
       Sink::kNone,
       {},
       ErrorBox("Invalid Serial port info.")},
      {"FIFO as port path", {{"PCC=2|" + kLabel, Record(2, "{fifo}")}}, Sink::kFifo, {kLabel + kLabel}, ""},
      {"a regular file is refused",
       {{kLabel, Record(2, "{file}")}},
       Sink::kNone,
       {},
       ErrorBox("Could not print to port \"" + (temp_ / "precious").string() + "\"")},
      {"several jobs in one answer",
       {{kLabel, Record(1, "raw-capture")},
        {"second", Record(7, "unknown kind")},
        {"third", Record(1, "raw-capture")}},
       Sink::kRawQueue,
       {kLabel, "third"},
       ""},
      // The number error leaves the job: the answer's later jobs are not printed.
      {"a copy prefix without digits ends the answer",
       {{"PCC=|" + kLabel, Record(1, "raw-capture")}, {kLabel, Record(1, "raw-capture")}},
       Sink::kNone,
       {},
       ErrorBox("The print job process was cancelled.\nError Description: '' is not a valid integer value")},
      {"a copy count beyond 32 bits",
       {{"PCC=4294967297|" + kLabel, Record(4, "127.0.0.1||{tcp}")}},
       Sink::kNone,
       {},
       ErrorBox("The print job process was cancelled.\nError Description: '4294967297' is not a valid "
                "integer value")},
      {"a record of no bytes", {{kLabel, ""}}, Sink::kNone, {}, ""},
  };
  const std::string duplex_before = DuplexDefault();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, std::string>> jobs;
    for (const auto& [content, record] : c.jobs) jobs.emplace_back(content, Expand(record));
    const ProcessResult run =
        Print(jobs.size() == 1 ? SingleJob(jobs[0].first, jobs[0].second) : JobGroup(jobs));
    EXPECT_EQ(run.err, c.boxes);
    EXPECT_EQ(run.exit_code, c.boxes.empty() ? 0 : 1);
    const std::vector<std::string> delivered = Delivered(c);
    EXPECT_EQ(delivered.size(), c.delivered.size());
    EXPECT_TRUE(delivered == c.delivered) << "the bytes differ";
    for (const std::string& word : c.line)
      EXPECT_NE((" " + pty_.Settings()).find(" " + word), std::string::npos) << word;
    // Nothing else arrived anywhere.
    EXPECT_TRUE(raw_.NewSoFar().empty());
    EXPECT_TRUE(office_.NewSoFar().empty());
    EXPECT_TRUE(tcp_.Connections().empty());
    EXPECT_EQ(ReadFile(temp_ / "precious"), "keep me");
  }
  EXPECT_EQ(DuplexDefault(), duplex_before) << "the saved duplex default was not put back";
}

}  // namespace
}  // namespace korvalen::test
