/*
 * Builds the callback that turns a count of written bytes into a progress step for the user
 * interface.
 */
#include "rawout/output_progress.h"

#include <utility>

#include "platform/progress.h"

namespace korvalen::rawout {

WaitReport PrinterWaitReport(platform::UserInterface& ui, std::string printer, std::size_t total) {
  // `ui` is held by reference and must outlive the callback; the printer name is owned by it.
  return [&ui, printer = std::move(printer), total](std::size_t written) {
    ui.ReportProgressWith([&] {
      // 512 of 2048 bytes gives 0.25; a total of zero gives -1 instead of a division by zero.
      const double fraction = total > 0 ? static_cast<double>(written) / static_cast<double>(total) : -1;
      return platform::ProgressStep{platform::PrinterWaitActivity(printer), fraction};
    });
  };
}

}  // namespace korvalen::rawout
