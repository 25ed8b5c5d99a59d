// Printer listing and a long text job through the CUPS backend, against the CUPS command-line tools doing the
// same work, on one private cupsd in one run. Prints a table; see README.md.
#include <cups/cups.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "commands/printers_info.h"
#include "printer/cups/cups_printer.h"
#include "printer/paper_size.h"
#include "printer/printer_canvas.h"
#include "support/cups_capture.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

namespace {

using Clock = std::chrono::steady_clock;
using korvalen::printer::TCupsPrinter;

// Used only in the table's heading. The queues created go up to the last entry of kDetailSteps, so
// the two must change together. Those steps must also rise, since queues are only added between
// them.
constexpr int kQueues = 50;
// Printer counts at which the details report is timed, to see how it grows.
constexpr int kDetailSteps[] = {10, 25, 50};
// The table's label "100-page text job" is fixed text and has to follow a change here.
constexpr int kPages = 100;
constexpr int kRuns = 5;

// The environment for the command-line tools: CUPS_SERVER points them at the bench's own server,
// and a separate HOME keeps a user's saved lpoptions out of the results.
std::map<std::string, std::string> ToolEnvironment(const korvalen::test::TestEnv& env,
                                                   const std::string& home) {
  auto result = korvalen::test::BaseEnvironment();
  result["CUPS_SERVER"] = env.CupsServer();
  result["HOME"] = home;
  return result;
}

// Runs a tool to its end with a limit of 120 seconds. A non-zero exit code ends the whole bench
// with code 1, so callers use the output without checking.
korvalen::test::ProcessResult Tool(const std::vector<std::string>& argv,
                                   const std::map<std::string, std::string>& env) {
  korvalen::test::ProcessOptions options;
  options.env = env;
  options.timeout = std::chrono::seconds(120);
  auto result = korvalen::test::RunProcess(argv, options);
  if (result.exit_code != 0) {
    std::fprintf(stderr, "%s failed: %s\n", argv[0].c_str(), result.err.c_str());
    std::exit(1);
  }
  return result;
}

// Wall time of the work in milliseconds, middle value of the sorted runs: the third of five, the
// second of three. The first run counts like the others, and runs must be at least 1.
double MedianMs(const std::function<void()>& work, int runs = kRuns) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// What the printers report does for each printer: select it, read its trays and papers.
size_t ListWithBackend() {
  // A new object for each call, so a timed run cannot profit from what an earlier object held.
  TCupsPrinter printer;
  size_t names = 0;
  const auto printers = printer.Printers().Names();
  for (const auto& name : printers) {
    printer.SetPrinter(name);
    names += printer.SupportedBins().Count();
    names += printer.PaperSize().SupportedPapers().size();
  }
  return names;
}

// Starts lpoptions once for each line of the lpstat output, so n printers cost n + 1 processes.
// The work is what is timed; main discards the count.
size_t ListWithTools(const std::map<std::string, std::string>& env) {
  const std::string list = Tool({"lpstat", "-e"}, env).out;
  size_t lines = 0;
  size_t start = 0;
  while (start < list.size()) {
    const size_t end = list.find('\n', start);
    // On a last line without a newline, end is npos and substr stops at the end of the text, so
    // that name is taken too.
    const std::string name = list.substr(start, end - start);
    lines += std::count(name.begin(), name.end(), ' ');
    lines += Tool({"lpoptions", "-p", name, "-l"}, env).out.size() > 0;
    start = end == std::string::npos ? list.size() : end + 1;
  }
  return lines;
}

// The details report of every printer, as the program sends it; returns the JSON's size.
size_t DetailsWithBackend() {
  TCupsPrinter printer;
  return korvalen::commands::CollectPrintersInfo(printer).size();
}

// The same facts from the CUPS tools: the long listing of every printer, and each printer's options.
size_t DetailsWithTools(const std::map<std::string, std::string>& env) {
  const std::string names = Tool({"lpstat", "-e"}, env).out;
  size_t bytes = Tool({"lpstat", "-l", "-p"}, env).out.size();
  // Takes the names that end in a newline, one lpoptions process for each. With the two lpstat
  // calls above, n printers cost n + 2 processes.
  for (size_t start = 0, end; (end = names.find('\n', start)) != std::string::npos; start = end + 1)
    bytes += Tool({"lpoptions", "-p", names.substr(start, end - start), "-l"}, env).out.size();
  return bytes;
}

// The caller must have chosen the queue, and the output file if there is one, before this call,
// since BeginDoc opens the document here.
void DrawTextPages(TCupsPrinter& printer) {
  printer.BeginDoc();
  auto& canvas = printer.Canvas();
  canvas.Font().Size = 10;
  // Measured once, after the font size is set, and used as the line step on every page. It must be
  // positive, or the loop over y would not end.
  const int line = canvas.TextHeight("MOQqpj");
  for (int page = 0; page < kPages; ++page) {
    if (page > 0) printer.NewPage();
    // A line is drawn only if it ends above the page's bottom: with a height of 1000 and a step of
    // 300, lines start at 0, 300 and 600, and 900 is left out.
    for (int y = 0; y + line < printer.PageHeight(); y += line) {
      canvas.TextOut(0, y,
                     "Page " + std::to_string(page + 1) + ": the quick brown fox jumps over the lazy dog.");
    }
  }
  printer.EndDoc();
}

}  // namespace

// Builds up the queues while timing the details report, then times the listing with all of them
// present, then the jobs, and removes the queues before printing the table. The backend runs
// inside this process, so CUPS_SERVER and HOME are set here before the first printer object
// exists; the tools get theirs through ToolEnvironment.
int main() {
  const auto env = korvalen::test::TestEnv::Load();
  korvalen::test::TempDir home;
  korvalen::test::TempDir captures;
  ::setenv("CUPS_SERVER", env.CupsServer().c_str(), 1);
  ::setenv("HOME", home.path().c_str(), 1);
  const auto tools = ToolEnvironment(env, home.path().string());
  const std::string ppd = (korvalen::test::TestsDir() / "fixtures/office-600.ppd").string();

  // Queues the server already has appear in the reports too, so they count in the time per
  // printer: with 2 of them, the step of 10 divides by 12.
  const int base_printers = static_cast<int>(env.QueueNames().size());
  std::vector<std::string> queues;
  std::vector<std::string> detail_lines;
  for (int step : kDetailSteps) {
    // Continues from the queues already made, so the steps add numbers 0 to 9, 10 to 24 and 25 to
    // 49.
    for (int i = static_cast<int>(queues.size()); i < step; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "bench-q-%02d", i);
      queues.push_back(name);
      std::filesystem::create_directories(captures / name);
      // The place of -E matters: after -p it enables the queue and lets it accept jobs, before -p
      // it would ask for encryption. Each queue's device address names its own folder, which keeps
      // the captured jobs apart.
      Tool({"lpadmin", "-p", name, "-E", "-v", "korvalen-capture:" + (captures / name).string(), "-P", ppd},
           tools);
    }
    const int printers = step + base_printers;
    const double backend = MedianMs([] { DetailsWithBackend(); });
    const double by_tools = MedianMs([&] { DetailsWithTools(tools); });
    char line[200];
    std::snprintf(line, sizeof line,
                  "details report of %2d printers: backend %8.1f ms (%.2f ms/printer), "
                  "lpstat -l -p + lpoptions -p Q -l %8.1f ms",
                  printers, backend, backend / printers, by_tools);
    detail_lines.push_back(line);
  }

  size_t backend_names = 0;
  size_t tool_lines = 0;
  const double backend_list = MedianMs([&] { backend_names = ListWithBackend(); });
  const double tools_list = MedianMs([&] { tool_lines = ListWithTools(tools); });

  // The backend and lp deliver to different queues and folders, so neither wait can be met by the
  // other's job.
  korvalen::test::CaptureFolder backend_capture(captures / queues[0]);
  korvalen::test::CaptureFolder lp_capture(captures / queues[1]);
  const double backend_job = MedianMs(
      [&] {
        TCupsPrinter printer;
        printer.SetPrinter(queues[0]);
        DrawTextPages(printer);
        backend_capture.WaitForNew(1, std::chrono::seconds(120));
      },
      3);
  const auto pdf = captures / "same-text.pdf";
  // Must run before the lp timing, which sends the PDF that the last of these runs leaves behind.
  const double drawing_only = MedianMs(
      [&] {
        TCupsPrinter printer;
        printer.SetPrinter(queues[1]);
        printer.SetFileName(pdf.string());
        DrawTextPages(printer);
      },
      3);
  const double lp_job = MedianMs(
      [&] {
        // lp returns once the job is queued, so the time to delivery includes the wait that
        // follows.
        Tool({"lp", "-d", queues[1], pdf.string()}, tools);
        lp_capture.WaitForNew(1, std::chrono::seconds(120));
      },
      3);

  for (const auto& name : queues) Tool({"lpadmin", "-x", name}, tools);

  std::printf("printers bench (%d extra queues, median of %d runs; jobs median of 3)\n", kQueues, kRuns);
  std::printf("%-58s %10.1f ms  (%zu tray and paper names)\n",
              "list + trays + papers of every printer, backend", backend_list, backend_names);
  std::printf("%-58s %10.1f ms\n", "lpstat -e + lpoptions -p Q -l for every printer", tools_list);
  std::printf("%-58s %10.1f ms\n", "100-page text job through the backend, until delivered", backend_job);
  std::printf("%-58s %10.1f ms\n", "the same job drawn into a file (no spooler)", drawing_only);
  std::printf("%-58s %10.1f ms  (PDF of %ju bytes)\n", "lp of the same PDF, until delivered", lp_job,
              static_cast<uintmax_t>(std::filesystem::file_size(pdf)));
  for (const std::string& line : detail_lines) std::printf("%s\n", line.c_str());
  (void)tool_lines;
  return 0;
}
