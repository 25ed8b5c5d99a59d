// Print jobs end to end: the real program started with a korvalenvi: link, as a browser does, fetches a job
// answer from the local job server and prints it on the shared cupsd's queues, a TCP listener, a pty pair
// and a FIFO.
#include <gtest/gtest.h>

#include "common/base64.h"
#include "settings/settings_file.h"
#include "support/cups_capture.h"
#include "support/fifo_reader.h"
#include "support/job_container.h"
#include "support/job_server.h"
#include "support/process.h"
#include "support/pty_pair.h"
#include "support/tcp_listener.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

namespace korvalen::test {
namespace {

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
        pty_(temp_ / "ttyPRINTER"),
        raw_(env_, "raw-capture"),
        office_(env_, "office-600") {
    environment_ = ProgramEnvironment(env_, temp_);
    WriteFile(temp_ / "precious", "keep me");
    // The pty is a serial port only because the settings list it.
    settings::SettingsFile(std::filesystem::path(environment_["XDG_CONFIG_HOME"]) / settings::kApplicationTitle /
                           settings::kSettingsFileName)
        .Access("SerialPorts", "/dev/ttyNONE," + pty_.port().string());
  }

  std::string Expand(std::string record) const {
    const std::pair<std::string, std::string> names[] = {{"{tcp}", std::to_string(tcp_.port())},
                                                         {"{closed}", std::to_string(closed_port_)},
                                                         {"{fifo}", fifo_.path().string()},
                                                         {"{pty}", pty_.port().string()},
                                                         {"{file}", (temp_ / "precious").string()}};
    for (const auto& [name, value] : names)
      for (size_t at; (at = record.find(name)) != std::string::npos;) record.replace(at, name.size(), value);
    return record;
  }

  ProcessResult Print(const std::string& answer) {
    JobServer server(nlohmann::json::array({{{"path", "/job"}, {"body_base64", Base64Encode(answer)}}}));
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
        pieces = tcp_.Waiting();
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

  // The line settings the program left on the pty, as stty reports them.
  std::string PtySettings() const {
    ProcessOptions options;
    options.env = BaseEnvironment();
    return RunProcess({"stty", "-a", "-F", pty_.port().string()}, options).out;
  }

  // The office printer's duplex default as the CUPS tools see it with the program's saved options.
  std::string DuplexDefault() {
    ProcessOptions options;
    options.env = environment_;
    const std::string all = RunProcess({"lpoptions", "-p", "office-600", "-l"}, options).out;
    const size_t line = all.find("Duplex/");
    return line == std::string::npos ? all : all.substr(line, all.find('\n', line) - line);
  }

  TempDir temp_;
  TestEnv env_;
  TcpListener tcp_;
  int closed_port_ = ClosedPort();
  FifoReader fifo_;
  PtyPair pty_;
  CaptureFolder raw_, office_;
  std::map<std::string, std::string> environment_;
};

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
      EXPECT_NE((" " + PtySettings()).find(" " + word), std::string::npos) << word;
    // Nothing else arrived anywhere.
    EXPECT_TRUE(raw_.NewOnceDrained().empty());
    EXPECT_TRUE(office_.NewOnceDrained().empty());
    EXPECT_TRUE(tcp_.Waiting().empty());
    EXPECT_EQ(ReadFile(temp_ / "precious"), "keep me");
  }
  EXPECT_EQ(DuplexDefault(), duplex_before) << "the saved duplex default was not put back";
}

}  // namespace
}  // namespace korvalen::test
