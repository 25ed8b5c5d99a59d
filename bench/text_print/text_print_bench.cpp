// Prints one text job file on a CUPS queue the way a download does, and fails loudly when the job fails.
//
//   korvalen-bench-text-print QUEUE FILE.wtxt [OUTPUT.pdf]
//
// With OUTPUT the document goes to that file instead of the queue (the queue still gives the paper).
#include <cstdio>
#include <iostream>
#include <string>

#include "jobs/document_paths.h"
#include "jobs/print_session.h"
#include "platform/user_interface.h"
#include "printer/cups/cups_printer.h"
#include "render/text/text_print.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: korvalen-bench-text-print QUEUE FILE.wtxt [OUTPUT.pdf]\n";
    return 2;
  }
  korvalen::platform::UserInterface ui;
  korvalen::printer::TCupsPrinter printer;
  printer.SetPrinter(argv[1]);
  if (argc == 4) printer.SetFileName(argv[3]);
  bool failed = false;
  korvalen::jobs::RunContext run(ui, printer, {}, [&failed] { failed = true; });
  const korvalen::jobs::JobCarryOver carried;
  korvalen::jobs::RunDocumentPath(
      run, carried,
      [](const korvalen::jobs::PrintTarget& target, korvalen::jobs::JobFile& job_file, int count) {
        korvalen::render::PrintTextFile(target, job_file, count);
      },
      argv[2], 1);
  return failed || ui.ErrorShown() ? 1 : 0;
}
