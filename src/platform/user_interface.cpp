/*
 * Sends boxes, prompts and progress to one backend, made on first use and then kept. TrackProgress
 * creates the tracker that reports go to until its scope ends; without one they do nothing. A box
 * closes the progress view but not the tracking, so a later report can open the view again.
 */
#include "platform/user_interface.h"

#include <utility>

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

UserInterface::ProgressScope UserInterface::TrackProgress(std::string host, Progress::Clock clock) {
  // The view factory holds this object's address, so the object must stay in place while work is
  // tracked. A second call replaces the first tracker.
  progress_ = std::make_unique<Progress>([this] { return Backend().OpenProgress(); }, std::move(host),
                                         std::move(clock));
  return ProgressScope(*this);
}

void UserInterface::ReportProgress(ProgressStep step) {
  if (progress_) progress_->Report(std::move(step));
}

bool UserInterface::ProgressCancelled() {
  // False while nothing is tracked, so a callback lets its work go on.
  return progress_ && progress_->Cancelled();
}

void UserInterface::HideProgress() {
  if (progress_) progress_->Hide();
}

void UserInterface::ShowErrorBox(std::string_view text) {
  HideProgress();
  // Set before the box shows, so ErrorShown holds even if the backend throws.
  error_shown_ = true;
  Backend().ShowMessage(MessageKind::kError, kErrorBoxTitle, text);
}

void UserInterface::ShowErrorReport(std::string_view text) {
  HideProgress();
  error_shown_ = true;
  Backend().ShowReport(kErrorReportTitle, text);
}

void UserInterface::ShowInformation(std::string_view title, std::string_view text) {
  HideProgress();
  Backend().ShowMessage(MessageKind::kInformation, title, text);
}

Answer UserInterface::Ask(std::string_view title, std::string_view text, Answer default_answer) {
  HideProgress();
  return Backend().Ask(title, text, default_answer);
}

std::optional<PrintDialogChoice> UserInterface::ShowPrintDialog(const std::vector<std::string>& printers,
                                                                const PrintDialogChoice& initial) {
  HideProgress();
  return Backend().ShowPrintDialog(printers, initial);
}

}  // namespace korvalen::platform
