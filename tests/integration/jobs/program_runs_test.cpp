// Runs of the real program side by side and one after another: launches at the same moment print their own
// documents, a run killed in the middle is put right by the next start, and copy counts and device writes
// that cannot be honoured end in an error.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/base64.h"
#include "common/url_escape.h"
#include "fixtures/pdf/pdf_fixtures.h"
#include "support/cups_capture.h"
#include "support/job_server.h"
#include "support/process.h"
#include "support/program_job.h"
#include "support/pty_pair.h"
#include "support/temp_dir.h"
#include "support/test_env.h"
#include "support/wait_until.h"

namespace korvalen::test {
namespace {

nlohmann::json Answer(const std::string& path, const std::string& container) {
  return {{"path", path}, {"status", 200}, {"body_base64", Base64Encode(container)}};
}

std::string PortRecord(const std::string& path) {
  return "\x02" + path;
}

struct RunningProcess {
  pid_t pid;
  std::string name;
};

// The processes that run (have not ended) with `marker` in their command line.
std::vector<RunningProcess> RunningWith(const std::string& marker) {
  std::vector<RunningProcess> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string command;
    std::string stat;
    try {
      command = ReadFile(entry.path() / "cmdline");
      stat = ReadFile(entry.path() / "stat");
    } catch (const std::exception&) {
      continue;  // ended meanwhile
    }
    const size_t name_start = stat.find('(');
    const size_t name_end = stat.rfind(')');
    if (command.find(marker) == std::string::npos || name_end == std::string::npos ||
        stat.compare(name_end, 3, ") Z") == 0)
      continue;
    found.push_back({std::stoi(pid), stat.substr(name_start + 1, name_end - name_start - 1)});
  }
  return found;
}

std::vector<std::string> Names(const std::vector<RunningProcess>& processes) {
  std::vector<std::string> names;
  for (const RunningProcess& process : processes) names.push_back(process.name);
  std::sort(names.begin(), names.end());
  return names;
}

// A ".wpdf" single file whose options ask for manual two-sided printing, so that the run stops at the
// "Duplex" prompt after its first half.
std::string ManualDuplexPdf() {
  TempDir dir;
  WritePdf(dir / "doc.pdf", NumberedPages(4));
  return "qvbPF:doc.wpdf|" + ReadFile(dir / "doc.pdf") + OptionsTrailer("0|0|A|0|0|N|1|D|0|0|0");
}

class ProgramRuns : public testing::Test {
 protected:
  ProcessResult Launch(const std::string& url,
                       std::chrono::seconds timeout = std::chrono::seconds(60)) const {
    ProcessOptions options;
    options.env = environment_;
    options.timeout = timeout;
    return RunProcess({ProgramPath().string(), "korvalenvi:" + PercentEncode(url)}, options);
  }
  // The run with a terminal as its standard error, as from a shell.
  ProcessResult LaunchOnTerminal(const std::string& url, const PtyPair& terminal) const {
    ProcessOptions options;
    options.env = environment_;
    options.timeout = std::chrono::seconds(120);
    return RunProcess({"/bin/sh", "-c", "exec \"$0\" \"$1\" 2>\"$2\"", ProgramPath().string(),
                       "korvalenvi:" + PercentEncode(url), terminal.terminal().string()},
                      options);
  }

  ProcessResult RunJob(const std::string& container) const {
    JobServer server(nlohmann::json::array({Answer("/job", container)}));
    return Launch(server.Url("/job"));
  }

  std::filesystem::path PrivateFolder() const {
    return temp_ / "tmp" / ("korvalen-" + std::to_string(::geteuid()));
  }
  // Files the office suite makes in its temporary folder, wherever they are in the run's; a suite at work
  // makes and removes folders while they are looked for.
  std::vector<std::string> SuiteTempFiles() const {
    std::vector<std::string> found;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(temp_ / "tmp", error), end; !error && it != end;
         it.increment(error)) {
      const std::string name = it->path().filename().string();
      if (name.starts_with("lu") && name.ends_with(".tmp")) found.push_back(it->path().string());
    }
    return found;
  }
  std::vector<std::string> LeftBehind() const {
    std::vector<std::string> left;
    if (!std::filesystem::exists(PrivateFolder())) return left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(PrivateFolder()))
      left.push_back(entry.path().lexically_relative(PrivateFolder()).string());
    std::sort(left.begin(), left.end());
    return left;
  }
  // The user's saved options of the office queue, where the duplex default of a job is changed.
  std::string SavedOfficeOptions() const {
    const std::string saved = ReadFile(temp_ / "home" / ".cups" / "lpoptions");
    const size_t line = saved.find("office-600");
    return line == std::string::npos ? "" : saved.substr(line, saved.find('\n', line) - line);
  }
  void ListPortPaths(const std::string& paths) const {
    const std::filesystem::path settings = temp_ / "home" / ".config" / "Korvalen for Linux" / "zelt5.config";
    std::filesystem::create_directories(settings.parent_path());
    WriteFile(settings, "<?xml version=\"1.0\"?>\n<CONFIG PortPaths=\"" + paths + "\"/>\n");
  }

  TestEnv env_ = TestEnv::Load();
  TempDir temp_;
  std::map<std::string, std::string> environment_ = ProgramEnvironment(env_, temp_);
};

// Web pages that print a file of the same name at the same moment each get their own document printed.
TEST_F(ProgramRuns, LaunchesAtTheSameMomentEachPrintTheirOwnDocument) {
  constexpr int kLaunches = 12;
  CaptureFolder raw(env_, "raw-capture");
  nlohmann::json answers = nlohmann::json::array();
  std::vector<std::string> sent;
  for (int i = 0; i < kLaunches; ++i) {
    sent.push_back("Document of launch " + std::to_string(i) + "\n" + std::string(20000 + 997 * i, 'a' + i));
    answers.push_back(Answer("/job" + std::to_string(i) + "/",
                             JobGroup({{"qvbPF:same.txt|" + sent.back(), InstalledPrinter("raw-capture")}})));
  }
  JobServer server(answers);
  std::vector<std::future<ProcessResult>> runs;
  for (int i = 0; i < kLaunches; ++i)
    runs.push_back(std::async(std::launch::async,
                              [&, i] { return Launch(server.Url("/job" + std::to_string(i) + "/")); }));
  for (auto& run : runs) {
    const ProcessResult r = run.get();
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }
  std::vector<std::string> printed;
  for (const CapturedJob& job : raw.WaitForNew(kLaunches)) printed.push_back(job.data);
  std::sort(printed.begin(), printed.end());
  std::sort(sent.begin(), sent.end());
  ASSERT_EQ(printed.size(), sent.size());
  for (size_t i = 0; i < sent.size(); ++i)
    EXPECT_TRUE(printed[i] == sent[i])
        << "a launch printed another launch's document: " << printed[i].substr(0, 40) << " ("
        << printed[i].size() << " bytes)";
  EXPECT_EQ(LeftBehind(), std::vector<std::string>{});
}

// A run killed at the two-sided prompt has changed the printer's duplex default and left its job files; the
// next start puts the default back (as the absence of the user's own setting that it was) and removes them,
// whatever that start was for.
TEST_F(ProgramRuns, TheNextStartPutsRightWhatAKilledRunLeft) {
  CaptureFolder office(env_, "office-600");
  const std::string job = JobGroup({{ManualDuplexPdf(), InstalledPrinter("office-600|0|def|def|2")}});
  // A prompt answered: the job ends and puts the default back.
  ASSERT_EQ(RunProgramOnJob(job, environment_, "cancel\n").exit_code, 0);
  office.WaitForNew(1);
  const std::string restored = SavedOfficeOptions();
  // The user had no duplex setting of their own: none is left, so the queue's own default still applies.
  EXPECT_EQ(restored.find("sides"), std::string::npos) << restored;

  // The program is killed once its prompt shows; its standard input stays open, so it waits for an answer.
  JobServer server(nlohmann::json::array({Answer("/job", job)}));
  const std::filesystem::path err = temp_ / "killed.err";
  ProcessOptions options;
  options.env = environment_;
  const ProcessResult killer = RunProcess(
      {"/usr/bin/python3", "-c",
       "import os, signal, subprocess, sys, time\n"
       "with open(sys.argv[1], 'wb') as err:\n"
       "    run = subprocess.Popen(sys.argv[2:], stdin=subprocess.PIPE, stderr=err)\n"
       "    deadline = time.monotonic() + 60\n"
       "    while b'[Duplex]' not in open(sys.argv[1], 'rb').read() and time.monotonic() < deadline:\n"
       "        time.sleep(0.02)\n"
       "    run.send_signal(signal.SIGKILL)\n"
       "    sys.exit(0 if run.wait() == -signal.SIGKILL else 1)\n",
       err.string(), ProgramPath().string(), "korvalenvi:" + PercentEncode(server.Url("/job"))},
      options);
  ASSERT_EQ(killer.exit_code, 0) << killer.err << ReadFile(err);
  ASSERT_NE(ReadFile(err).find("[Duplex]"), std::string::npos) << ReadFile(err);
  office.WaitForNew(1);
  EXPECT_NE(SavedOfficeOptions().find("sides=two-sided-long-edge"), std::string::npos)
      << SavedOfficeOptions();
  EXPECT_NE(LeftBehind(), std::vector<std::string>{});

  ProcessOptions about;
  about.env = environment_;
  EXPECT_EQ(RunProcess({ProgramPath().string(), "-about"}, about).exit_code, 0);
  EXPECT_EQ(SavedOfficeOptions(), restored);
  EXPECT_EQ(LeftBehind(), std::vector<std::string>{});
}

// A run killed while the office suite converts its document leaves the suite running, which could still
// write into the run's folder; the next start ends it before the folder goes, and the suite's temporary
// files go with the folder.
TEST_F(ProgramRuns, TheNextStartEndsTheOfficeSuiteOfAKilledRun) {
  std::string letter = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
  for (int line = 0; line < 40000; ++line)
    letter += "A line of a long letter, number " + std::to_string(line) + "\\par ";
  letter += "}";
  JobServer server(nlohmann::json::array(
      {Answer("/job", JobGroup({{"qvbPF:letter.wdoc|" + letter + OptionsTrailer("A|0|N|0|D"),
                                 InstalledPrinter("office-600")}}))}));
  BackgroundProcess run({ProgramPath().string(), "korvalenvi:" + PercentEncode(server.Url("/job"))},
                        environment_);
  // The suite and its bridge carry the name of the pipe between them, which holds the run's process id.
  const std::string marker = "korvalen-" + std::to_string(run.pid()) + "-";
  const std::vector<std::string> started = {"oosplash", "python3", "soffice.bin"};
  // Killed once the suite is up and has made its temporary files.
  WaitUntil([&] { return Names(RunningWith(marker)) == started && !SuiteTempFiles().empty(); },
            std::chrono::minutes(2), "the office suite of the run to start and make its temporary files");
  ASSERT_EQ(::kill(static_cast<pid_t>(run.pid()), SIGKILL), 0);
  ASSERT_EQ(run.Wait(std::chrono::seconds(60)), -1);
  std::vector<std::string> left = Names(RunningWith(marker));
  ASSERT_TRUE(std::find(left.begin(), left.end(), "soffice.bin") != left.end())
      << "the suite outlives the run";

  ProcessOptions about;
  about.env = environment_;
  EXPECT_EQ(RunProcess({ProgramPath().string(), "-about"}, about).exit_code, 0);
  const std::vector<RunningProcess> still = RunningWith(marker);
  EXPECT_EQ(Names(still), std::vector<std::string>{});
  for (const RunningProcess& process : still) ::kill(process.pid, SIGKILL);
  EXPECT_EQ(LeftBehind(), std::vector<std::string>{});
  EXPECT_EQ(SuiteTempFiles(), std::vector<std::string>{});
}

// Counts beyond what a spooler takes and writes a device refuses end the job with a message, not in hours
// of work or in silence; terminals are no printers.
TEST_F(ProgramRuns, CopiesAndDeviceWritesThatCannotBeHonouredAreReported) {
  PtyPair terminal(temp_ / "terminal");
  const std::string tty = terminal.terminal().string();
  ListPortPaths("/dev/null,/dev/full");
  CaptureFolder raw(env_, "raw-capture");
  const struct {
    std::string name;
    std::string content;
    std::string record;
    std::string message;
  } cases[] = {
      {"raw copies", "PCC=2147483647|x", PortRecord("/dev/null"),
       "The job asks for 2147483647 copies; at most 9999 copies can be printed"},
      {"file copies", "qvbPF:PFC=10000note.txt|x", InstalledPrinter("raw-capture"),
       "The job asks for 10000 copies; at most 9999 copies can be printed"},
      {"a full device", "PCC=2|label", PortRecord("/dev/full"),
       "Could not print to port \"/dev/full\".\nError: 28 - No space left on device"},
      {"a terminal", "\x1b]0;typed\x07", PortRecord(tty), "Could not print to port \"" + tty + "\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult r = RunJob(JobGroup({{c.content, c.record}}));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(terminal.Received(), "") << "the terminal received bytes";
  EXPECT_TRUE(raw.NewOnceDrained().empty());
}

// On a terminal, a download that takes seconds shows one line that it rewrites as it goes and wipes at its
// end; the job then prints as ever.
TEST_F(ProgramRuns, ASlowDownloadOnATerminalShowsOneUpdatingLine) {
  PtyPair terminal(temp_ / "terminal");
  CaptureFolder raw(env_, "raw-capture");
  const std::string label = std::string(3000, 'y') + "\n";
  nlohmann::json answer = Answer("/job", JobGroup({{label, InstalledPrinter("raw-capture")}}));
  answer["chunk_size"] = 100;
  answer["drip"] = 0.1;  // 3 s for the whole answer
  JobServer server(nlohmann::json::array({answer}));
  const ProcessResult run = LaunchOnTerminal(server.Url("/job"), terminal);
  EXPECT_EQ(run.exit_code, 0);
  const std::string shown = terminal.Received();
  EXPECT_NE(shown.find("\r\x1b[K127.0.0.1: Downloading print job — "), std::string::npos) << shown;
  EXPECT_NE(shown.find("%)"), std::string::npos) << shown;
  EXPECT_TRUE(shown.ends_with("\r\x1b[K")) << "the line is wiped at the end: " << shown;
  EXPECT_EQ(raw.WaitForNew(1).at(0).data, label);
}

// A Word document that the office suite converts for seconds says so on the terminal, and prints.
TEST_F(ProgramRuns, AnOfficeConversionOnATerminalSaysWhatItConverts) {
  PtyPair terminal(temp_ / "terminal");
  CaptureFolder office(env_, "office-600");
  const std::string letter = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 A letter to convert\\par}";
  JobServer server(nlohmann::json::array(
      {Answer("/job", JobGroup({{"qvbPF:letter.wdoc|" + letter + OptionsTrailer("A|0|N|0|D"),
                                 InstalledPrinter("office-600")}}))}));
  const ProcessResult run = LaunchOnTerminal(server.Url("/job"), terminal);
  EXPECT_EQ(run.exit_code, 0);
  const std::string shown = terminal.Received();
  EXPECT_NE(shown.find("\r\x1b[K127.0.0.1: Converting letter.wdoc"), std::string::npos) << shown;
  const std::string text = RunTool({"pdftotext", office.WaitForNew(1).at(0).file.string(), "-"});
  EXPECT_NE(text.find("A letter to convert"), std::string::npos) << text;
  // The profile is kept as a template; the run's folder goes: its ended suite is out of its journal.
  for (const std::string& left : LeftBehind()) EXPECT_FALSE(left.starts_with("run-")) << left;
}

}  // namespace
}  // namespace korvalen::test
