#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace korvalen::platform {

// What long work is doing at one moment: "Downloading print job — 12.3 of 40.0 MB", and how far it is
// (0 to 1), or a negative fraction when no total is known.
struct ProgressStep {
  std::string activity;
  double fraction = -1;
};

// Where progress shows: the GTK window, the Windows dialog, one line of a terminal. Made only for work that
// has run for a second, and never given the focus.
class ProgressView {
 public:
  virtual ~ProgressView() = default;
  // Opens the view on the first call, and shows the step.
  virtual void Show(std::string_view host, const ProgressStep& step) = 0;
  // Lets the view handle what the user did; true once the user asked to stop.
  virtual bool CancelRequested() = 0;
  virtual void Close() = 0;
};

// Thrown through the work when the user stops it: the run then ends without an error box, with
// kCancelledExitStatus. A cancel is no error, so it is no std::exception: it passes every handler that
// reports errors, and the owners of what the work held release it on the way.
struct ECancelled {};

// The exit status of a run the user stopped.
inline constexpr int kCancelledExitStatus = 2;

// The progress of one command's work, for its server `host`. The work reports as it goes, as often as it
// likes; the view opens once the work has run for a second and follows at most ten times a second, so short
// work never shows anything and long work costs nothing noticeable.
class Progress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using ViewFactory = std::function<std::unique_ptr<ProgressView>()>;

  Progress(ViewFactory make_view, std::string host, Clock clock = &std::chrono::steady_clock::now);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Throws ECancelled once the user has asked to stop.
  void Report(ProgressStep step);
  // The same for work that reports very often: `describe` makes the step only when the view shows it.
  template <typename Describe>
  void ReportWith(Describe&& describe) {
    const auto now = clock_();
    if (Due(now)) step_ = std::forward<Describe>(describe)();
    Follow(now);
    if (cancelled_) throw ECancelled();
  }
  // The same check for callers that must not throw (a transfer library's callback).
  bool Cancelled();
  // Closes the view, before a box or prompt shows; a later report opens it again.
  void Hide();

 private:
  bool Due(std::chrono::steady_clock::time_point now) const;
  void Follow(std::chrono::steady_clock::time_point now);

  ViewFactory make_view_;
  std::string host_;
  Clock clock_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point shown_at_{};
  std::unique_ptr<ProgressView> view_;
  ProgressStep step_;
  bool cancelled_ = false;
};

// "Downloading print job — 12.3 of 40.0 MB" ("— 4.1 of 7.5 kB" for less than a megabyte), or "— 12.3 MB"
// while the total is unknown (0).
std::string DownloadActivity(std::uint64_t received, std::uint64_t total);
// "Printing report.pdf — page 37 of 200 on Office"
std::string PageActivity(std::string_view document, int page, int count, std::string_view printer);
// "Sending report.pdf to Office", while a document that is already drawn is put together and handed over.
std::string SendingActivity(std::string_view document, std::string_view printer);
// "Printing job 2 of 3", while a job's own work has nothing more to say.
std::string JobActivity(int job, int count);
// "Waiting for the printer at 10.1.2.3:9100", while a printer takes no bytes, or is not there yet.
std::string PrinterWaitActivity(std::string_view printer);
// "Converting invoice.docx"
std::string ConversionActivity(std::string_view document);

}  // namespace korvalen::platform
