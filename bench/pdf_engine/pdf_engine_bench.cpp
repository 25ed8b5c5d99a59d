// Renders a text PDF page by page through the PDF engine onto a cairo PDF surface, the way the printing road
// draws on a printer canvas at 600 dpi, and compares it with `pdftocairo -pdf` of the same file: wall time,
// peak memory and output size. Both run as child processes measured the same way.
//
//   korvalen_pdf_engine_bench [--pages N] [--runs R] [--folder DIR] [--grayscale 1]
//   korvalen_pdf_engine_bench --render INPUT OUTPUT [gray]   (one engine run; used by the bench itself)
#include <cairo-pdf.h>
#include <cairo.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "render/pdf/pdf_document.h"

// The one binary plays two parts. Started with options, main hands them to Bench, which writes the
// input document, then has Run start this same program with --render and pdftocairo in turn, and
// reduces the measurements to medians and peaks. Started with --render, it goes straight to
// Render, whose return value becomes the exit code that Run in the parent takes as success or
// failure. Parent and child share only the files in the folder and that code, so process start and
// loading count in the time. Both children receive this process's environment through environ,
// which POSIX leaves to the program to declare.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using korvalen::render::PdfRenderOption;
using korvalen::render::TPdfDocument;

constexpr double kA4Width = 595.28;
constexpr double kA4Height = 841.89;
constexpr double kDpi = 600;

std::string Line(int page, int line) {
  std::ostringstream text;
  text << "Page " << page << ", line " << line << ": ";
  while (text.tellp() < 95)
    text << "the quick brown fox jumps over the lazy dog " << (page * 131 + line) % 997 << ' ';
  return text.str().substr(0, 95);
}

// A text document: every page full of lines, as a printed report would be.
void MakeTextPdf(const fs::path& path, int pages) {
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), kA4Width, kA4Height);
  cairo_t* context = cairo_create(surface);
  cairo_select_font_face(context, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(context, 9);
  for (int page = 1; page <= pages; ++page) {
    // Baselines run from 50 to 50 + 63 * 12 = 806 points, so the last line still lies on a page
    // 841.89 points high.
    for (int line = 0; line < 64; ++line) {
      cairo_move_to(context, 40, 50 + line * 12);
      cairo_show_text(context, Line(page, line).c_str());
    }
    cairo_show_page(context);
  }
  cairo_destroy(context);
  // Finishing writes out the rest of the PDF, so a write error may show in the status only after
  // this call. The status must also be read before the destroy call gives up the reference.
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!ok) throw std::runtime_error("cannot write " + path.string());
}

// One engine run: every page at its actual size on a 600 dpi canvas.
int Render(const fs::path& input, const fs::path& output, bool grayscale) {
  std::ifstream file(input, std::ios::binary);
  // Declared before the document, so it is destroyed after it and the pointer given to
  // LoadFromStream stays valid for the document's whole life.
  std::stringstream stream;
  stream << file.rdbuf();
  TPdfDocument document(korvalen::render::ProcessPdfEngine());
  document.LoadFromStream(&stream, "");
  cairo_surface_t* surface = cairo_pdf_surface_create(output.c_str(), kA4Width, kA4Height);
  cairo_t* context = cairo_create(surface);
  korvalen::render::PdfRenderOptions options{PdfRenderOption::kPrinting};
  if (grayscale) options.Add(PdfRenderOption::kGrayscale);
  for (int index = 0; index < document.PageCount(); ++index) {
    korvalen::render::TPdfPage& page = document.Pages(index);
    // Cairo takes a new page size only before anything is drawn on the current page, so this comes
    // first. It replaces the A4 size given at creation.
    cairo_pdf_surface_set_size(surface, page.Width(), page.Height());
    cairo_save(context);
    // One user unit becomes one dot: 72 / 600 = 0.12 points. The size passed to Draw is therefore
    // in dots, rounded to the nearest: a width of 595.28 points gives 4960.67, hence 4961.
    cairo_scale(context, 72 / kDpi, 72 / kDpi);
    page.Draw(context, 0, 0, static_cast<int>(page.Width() / 72 * kDpi + 0.5),
              static_cast<int>(page.Height() / 72 * kDpi + 0.5), 0, options);
    // Takes the scale off again. Showing a page does not reset the matrix, so without this the
    // second page would be scaled by 0.12 twice.
    cairo_restore(context);
    page.Close();
    cairo_show_page(context);
  }
  cairo_destroy(context);
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok ? 0 : 1;
}

struct Measured {
  double seconds = 0;
  long peak_kib = 0;
};

// Starts one child, waits for it and returns its wall time and peak memory. The program name is
// searched for in PATH unless it contains a slash. A failed start, a death by signal or a non-zero
// exit code throws, so a failed run never enters the medians.
Measured Run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  // The argument array must end with a null pointer; the other entries point into argv's strings,
  // which outlive the call.
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
    throw std::runtime_error("cannot start " + argv[0]);
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this child alone, whereas RUSAGE_CHILDREN would give the largest
  // peak of all children waited for so far.
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(argv[0] + " failed");
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return {elapsed.count(), usage.ru_maxrss};
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty; with an
// even count the upper middle value is returned, so 1, 2, 3, 4 gives 3.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int Bench(int pages, int runs, const fs::path& folder, bool grayscale) {
  fs::create_directories(folder);
  const fs::path input = folder / "text.pdf", engine_out = folder / "engine.pdf",
                 tool_out = folder / "pdftocairo.pdf";
  MakeTextPdf(input, pages);
  // The link leads to the running executable itself, whatever argv[0] or the working directory is.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::vector<double> engine_seconds, tool_seconds;
  long engine_peak = 0, tool_peak = 0;
  for (int run = 0; run < runs; ++run) {
    std::vector<std::string> engine_run{self, "--render", input.string(), engine_out.string()};
    // Only the engine's child is told to use gray; pdftocairo gets the same arguments either way.
    if (grayscale) engine_run.push_back("gray");
    const Measured engine = Run(engine_run);
    const Measured tool = Run({"pdftocairo", "-pdf", input.string(), tool_out.string()});
    engine_seconds.push_back(engine.seconds);
    tool_seconds.push_back(tool.seconds);
    // Memory is kept as the highest peak of all runs, while time is reported as the median.
    engine_peak = std::max(engine_peak, engine.peak_kib);
    tool_peak = std::max(tool_peak, tool.peak_kib);
    std::printf("run %d: engine %.2f s, pdftocairo %.2f s\n", run + 1, engine.seconds, tool.seconds);
  }
  const double engine_median = Median(engine_seconds), tool_median = Median(tool_seconds);
  const auto size = [](const fs::path& path) { return static_cast<double>(fs::file_size(path)); };
  std::printf("pages                      %d%s\n", pages, grayscale ? " (engine in grayscale)" : "");
  std::printf("engine (median of %d)       %.2f s  %.1f ms/page  peak RSS %ld KiB\n", runs, engine_median,
              engine_median * 1000 / pages, engine_peak);
  std::printf("pdftocairo -pdf (median)   %.2f s  %.1f ms/page  peak RSS %ld KiB\n", tool_median,
              tool_median * 1000 / pages, tool_peak);
  std::printf("time ratio engine/pdftocairo   %.3f  (goal <= 1.0)\n", engine_median / tool_median);
  // Each run writes to the same two output paths, so these are the sizes left by the last run.
  std::printf(
      "input %.0f bytes, engine output %.0f bytes (%.3fx input), pdftocairo output %.0f bytes (%.3fx "
      "input)\n",
      size(input), size(engine_out), size(engine_out) / size(input), size(tool_out),
      size(tool_out) / size(input));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Tested before the option parsing, because a render call with three arguments would fail the
    // even-count check below.
    if ((args.size() == 3 || args.size() == 4) && args[0] == "--render")
      return Render(args[1], args[2], args.size() == 4 && args[3] == "gray");
    int pages = 200, runs = 3;
    bool grayscale = false;
    fs::path folder = fs::temp_directory_path() / "korvalen-pdf-engine-bench";
    // With an even count, args[i + 1] exists for every i the loop visits.
    if (args.size() % 2 != 0) throw std::invalid_argument("every option takes a value");
    for (size_t i = 0; i < args.size(); i += 2) {
      if (args[i] == "--pages")
        pages = std::stoi(args[i + 1]);
      else if (args[i] == "--runs")
        runs = std::stoi(args[i + 1]);
      else if (args[i] == "--folder")
        folder = args[i + 1];
      else if (args[i] == "--grayscale")
        grayscale = args[i + 1] == "1";
      else
        throw std::invalid_argument("unknown option " + args[i]);
    }
    // Zero pages would divide by zero in the time per page, and zero runs would give Median an
    // empty list.
    if (pages < 1 || runs < 1) throw std::invalid_argument("--pages and --runs must be positive");
    return Bench(pages, runs, folder, grayscale);
  } catch (const std::exception& error) {
    std::cerr << "korvalen_pdf_engine_bench: " << error.what() << '\n';
    return 2;
  }
}
