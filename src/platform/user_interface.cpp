#include "platform/user_interface.h"

#include "platform/console_ui.h"
#include "platform/desktop_ui.h"

namespace korvalen::platform {

UserInterface::UserInterface()
    : factory_([]() -> std::unique_ptr<UiBackend> {
        if (auto desktop = DesktopBackend()) return desktop;
        return std::make_unique<ConsoleBackend>();
      }) {}

UiBackend& UserInterface::Backend() {
  if (!backend_) backend_ = factory_();
  return *backend_;
}

void UserInterface::ShowErrorBox(std::string_view text) {
  error_shown_ = true;
  Backend().ShowMessage(MessageKind::kError, kErrorBoxTitle, text);
}

void UserInterface::ShowErrorReport(std::string_view text) {
  error_shown_ = true;
  Backend().ShowReport(kErrorReportTitle, text);
}

void UserInterface::ShowInformation(std::string_view title, std::string_view text) {
  Backend().ShowMessage(MessageKind::kInformation, title, text);
}

Answer UserInterface::Ask(std::string_view title, std::string_view text, Answer default_answer) {
  return Backend().Ask(title, text, default_answer);
}

std::optional<PrintDialogChoice> UserInterface::ShowPrintDialog(const std::vector<std::string>& printers,
                                                                const PrintDialogChoice& initial) {
  return Backend().ShowPrintDialog(printers, initial);
}

}  // namespace korvalen::platform
