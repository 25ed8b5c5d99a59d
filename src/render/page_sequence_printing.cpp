#include "render/page_sequence_printing.h"

#include <vector>

#include "render/duplex_prompt.h"
#include "render/printer_job_ender.h"

namespace korvalen::render {
namespace {

void DrawPages(printer::TPrinter& printer, const std::vector<int>& pages,
               const std::function<void(int page, const StartPage& start_page)>& draw_page) {
  bool first = true;
  const StartPage start_page = [&] {
    if (!first) printer.NewPage();
    first = false;
  };
  for (const int page : pages) draw_page(page, start_page);
}

}  // namespace

void PrintPageSequence(printer::TPrinter& printer, platform::UserInterface& ui, const PageSequence& sequence,
                       std::string_view duplex_message,
                       const std::function<void(int page, const StartPage& start_page)>& draw_page) {
  PrinterJobEnder ender(printer);
  printer.BeginDoc();
  DrawPages(printer, sequence.first, draw_page);
  if (sequence.manual_duplex) {
    printer.EndDoc();
    if (!AskForSecondHalf(ui, duplex_message)) return;
    printer.BeginDoc();
    DrawPages(printer, sequence.second, draw_page);
  }
  printer.EndDoc();
}

}  // namespace korvalen::render
