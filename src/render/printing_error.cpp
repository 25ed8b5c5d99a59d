/*
 * Joins prefix, error class and message into one error box, and calls the target's
 * end_run_after_command once the box call has returned.
 */
#include "render/printing_error.h"

#include <string>

#include "common/error_class_name.h"

namespace korvalen::render {

void ReportPrintingError(const jobs::PrintTarget& target, std::string_view prefix,
                         const std::exception& error) {
  target.ui.ShowErrorBox(std::string(prefix) + ErrorClassName(error) + "\r\n" + error.what());
  target.end_run_after_command();
}

}  // namespace korvalen::render
