// Prints ".wdoc" job files on a queue with one LibreOffice process for all of them, as a run of the
// program does: korvalen-bench-office-print <program folder> <queue> <file.wdoc>...
#include <cstdio>
#include <string>

#include "jobs/print_session.h"
#include "platform/user_interface.h"
#include "printer/cups/cups_printer.h"
#include "render/office/libreoffice/libreoffice_process.h"
#include "render/office/libreoffice/libreoffice_suite.h"
#include "render/office/print_office_document.h"
#include "render/pdf/pdf_engine.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <program folder> <queue> <file.wdoc>...\n", argv[0]);
    return 2;
  }
  const std::filesystem::path program = argv[1];
  korvalen::render::OfficeSetup setup;
  setup.office = program / "libreoffice" / "oosplash";
  setup.python = "/usr/bin/python3";
  setup.bridge = program / "korvalen-office-bridge.py";
  korvalen::render::OfficeProcess office(setup);
  korvalen::render::PdfEngine engine(program);
  korvalen::platform::UserInterface ui;
  korvalen::printer::TCupsPrinter printer;
  korvalen::jobs::RunContext run(ui, printer, {}, [] {});
  const korvalen::jobs::JobCarryOver carried;
  korvalen::render::LibreOfficeSuite suite({office, engine});
  for (int index = 3; index < argc; ++index) {
    korvalen::render::PrintWordDocument(korvalen::jobs::MakePrintTarget(run, carried), suite, argv[index], 1,
                                        argv[2], nullptr);
  }
  return ui.ErrorShown() ? 1 : 0;
}
