#pragma once

#include <functional>

#include "jobs/paper_size_field.h"
#include "platform/run_folder.h"
#include "platform/user_interface.h"
#include "printer/printer.h"

namespace korvalen::jobs {

// What a document path prints with: the user's surfaces, the selected printer, the page area that the job's
// printer record chose, the run's working folder, and what a reported failure does to the run.
struct PrintTarget {
  platform::UserInterface& ui;
  printer::TPrinter& printer;
  // A page area in printer dots for the TIFF and PDF paths when its width is above zero.
  const CustomPaperSize& custom_paper;
  std::function<platform::RunFolder&()> working_folder;
  // Called after a failure was reported: the run ends once the current command has returned.
  std::function<void()> end_run_after_command;
};

}  // namespace korvalen::jobs
