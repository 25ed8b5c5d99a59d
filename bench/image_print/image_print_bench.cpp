// Prints one image file, or one ".wtif" job file, on a CUPS queue the way a download does, and fails loudly
// when the job fails.
//
//   korvalen-bench-image-print QUEUE FILE [OUTPUT.pdf]
//
// With OUTPUT the document goes to that file instead of the queue (the queue still gives the paper).
#include <iostream>
#include <string>

#include "jobs/document_paths.h"
#include "jobs/file_name_instructions.h"
#include "jobs/print_session.h"
#include "platform/user_interface.h"
#include "printer/cups/cups_printer.h"
#include "render/image/print_image_file.h"
#include "render/image/print_tiff_file.h"

int main(int argc, char** argv) try {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: korvalen-bench-image-print QUEUE FILE [OUTPUT.pdf]\n";
    return 2;
  }
  korvalen::platform::UserInterface ui;
  korvalen::printer::TCupsPrinter printer;
  printer.SetPrinter(argv[1]);
  if (argc == 4) printer.SetFileName(argv[3]);
  bool failed = false;
  korvalen::jobs::RunContext run(ui, printer, {}, [&failed] { failed = true; });
  const korvalen::jobs::JobCarryOver carried;
  korvalen::render::FreeImageLibrary& images = korvalen::render::ProcessFreeImage();
  const std::filesystem::path file = argv[2];
  if (korvalen::jobs::LowerCaseExtension(file) == ".wtif") {
    korvalen::jobs::RunDocumentPath(
        run, carried,
        [&images](const korvalen::jobs::PrintTarget& target, korvalen::jobs::JobFile& job_file, int count) {
          korvalen::render::PrintTiffFile(target, job_file, count, images);
        },
        file, 1);
  } else {
    korvalen::jobs::RunDocumentPath(
        run, carried,
        [&images](const korvalen::jobs::PrintTarget& target, korvalen::jobs::JobFile& job_file, int count) {
          korvalen::render::PrintImageFile(target, job_file, count, images);
        },
        file, 1);
  }
  return failed || ui.ErrorShown() ? 1 : 0;
} catch (const std::exception& error) {
  std::cerr << "korvalen-bench-image-print: " << error.what() << "\n";
  return 1;
}
