#include "render/page_sequence_printing.h"

#include <vector>

#include "platform/progress.h"
#include "render/duplex_prompt.h"
#include "render/printer_job_ender.h"

namespace korvalen::render {
namespace {

// Draws the pages of one printer job, each announced to the user's progress view before it is drawn; `done`
// counts the pages of the whole sequence.
void DrawPages(printer::TPrinter& printer, platform::UserInterface& ui, PrinterJobEnder& ender,
               const std::vector<int>& pages, int& done, int total,
               const std::function<void(int page, const StartPage& start_page)>& draw_page) {
  bool first = true;
  const StartPage start_page = [&] {
    if (!first) printer.NewPage();
    first = false;
  };
  const std::string printer_name = printer.PrinterName();
  for (const int page : pages) {
    ++done;
    ui.ReportProgressWith([&] {
      return platform::ProgressStep{platform::PageActivity(printer.Title(), done, total, printer_name),
                                    static_cast<double>(done - 1) / total};
    });
    draw_page(page, start_page);
    ender.PageDrawn();
  }
}

}  // namespace

void PrintPageSequence(printer::TPrinter& printer, platform::UserInterface& ui, const PageSequence& sequence,
                       std::string_view duplex_message,
                       const std::function<void(int page, const StartPage& start_page)>& draw_page) {
  PrinterJobEnder ender(printer);
  const auto total = static_cast<int>(sequence.first.size() + sequence.second.size());
  int done = 0;
  try {
    printer.BeginDoc();
    DrawPages(printer, ui, ender, sequence.first, done, total, draw_page);
    if (sequence.manual_duplex) {
      printer.EndDoc();
      if (!AskForSecondHalf(ui, duplex_message)) return;
      printer.BeginDoc();
      ender.DocumentBegun();
      DrawPages(printer, ui, ender, sequence.second, done, total, draw_page);
    }
    printer.EndDoc();
  } catch (const platform::ECancelled&) {
    // A cancelled document is taken back from the spooler whole: no half of it stays queued.
    try {
      if (printer.Printing()) printer.Abort();
    } catch (...) {
      // The job was dropped on the spooler before anything could fail, and an aborted document is never
      // sent: the cancel stands.
    }
    throw;
  }
}

}  // namespace korvalen::render
