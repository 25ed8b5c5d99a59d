#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/progress.h"

namespace korvalen::platform {

enum class MessageKind { kError, kInformation };
enum class Answer { kOk, kCancel };

// What the user chose in the print dialog.
struct PrintDialogChoice {
  int printer_index = 0;  // into the list the dialog was shown with
  int copies = 1;
  // The chosen printer's settings as the system's dialog left them (a DEVMODE on Windows); empty where the
  // dialog chooses none.
  std::vector<std::byte> settings;
};

// One way of showing boxes to the user: the GTK module or the console. Every call is modal.
class UiBackend {
 public:
  virtual ~UiBackend() = default;
  virtual void ShowMessage(MessageKind kind, std::string_view title, std::string_view text) = 0;
  virtual void ShowReport(std::string_view title, std::string_view text) = 0;
  virtual Answer Ask(std::string_view title, std::string_view text, Answer default_answer) = 0;
  // The system print dialog; nullopt when the user cancels it.
  virtual std::optional<PrintDialogChoice> ShowPrintDialog(const std::vector<std::string>& printers,
                                                           const PrintDialogChoice& initial) = 0;
  // A view of the progress of long work, or null where progress is not shown.
  virtual std::unique_ptr<ProgressView> OpenProgress() { return nullptr; }
};

inline constexpr std::string_view kErrorBoxTitle = "Korvalen Error";
inline constexpr std::string_view kErrorReportTitle = "Error Report - Korvalen Processor";

// The surfaces through which the program talks to its user. The backend is made on the first box, so a run
// that shows nothing never loads GTK. Whether an error surface was shown decides the run's exit status.
class UserInterface {
 public:
  using BackendFactory = std::function<std::unique_ptr<UiBackend>()>;

  // The desktop's boxes when there is a desktop to show them on (DesktopBackend), the console otherwise.
  UserInterface();
  explicit UserInterface(BackendFactory factory) : factory_(std::move(factory)) {}

  // The one error box of the program: title "Korvalen Error", error icon, one OK button.
  void ShowErrorBox(std::string_view text);
  // The error report window with the details of a failed server exchange.
  void ShowErrorReport(std::string_view text);
  void ShowInformation(std::string_view title, std::string_view text);
  Answer Ask(std::string_view title, std::string_view text, Answer default_answer);
  std::optional<PrintDialogChoice> ShowPrintDialog(const std::vector<std::string>& printers,
                                                   const PrintDialogChoice& initial);

  bool ErrorShown() const { return error_shown_; }

  // The progress of a command's long work, tracked while the scope lives. Every box, prompt and dialog
  // closes the progress view before it shows.
  class ProgressScope {
   public:
    explicit ProgressScope(UserInterface& ui) : ui_(ui) {}
    ~ProgressScope() { ui_.progress_.reset(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

   private:
    UserInterface& ui_;
  };
  // `host` is the server the work is for, shown above what is happening.
  [[nodiscard]] ProgressScope TrackProgress(std::string host,
                                            Progress::Clock clock = &std::chrono::steady_clock::now);
  // For the work, as often as it likes; nothing happens while no progress is tracked. Throws ECancelled once
  // the user asked to stop.
  void ReportProgress(ProgressStep step);
  // The same for work that reports very often: `describe` makes the ProgressStep only when it shows.
  template <typename Describe>
  void ReportProgressWith(Describe&& describe) {
    if (progress_) progress_->ReportWith(std::forward<Describe>(describe));
  }
  // The same without throwing, for a callback of a C library.
  bool ProgressCancelled();

 private:
  UiBackend& Backend();
  void HideProgress();

  BackendFactory factory_;
  std::unique_ptr<UiBackend> backend_;
  std::unique_ptr<Progress> progress_;
  bool error_shown_ = false;
};

}  // namespace korvalen::platform
