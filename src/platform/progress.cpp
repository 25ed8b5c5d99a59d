/*
 * Throttles the reports of long work onto a view that opens late, and builds the texts shown
 * there. A report stores its step, then Follow decides by the clock whether to open the view,
 * refresh it and ask it for a cancel. The cancel flag is never cleared, so once it is set each
 * later report throws again.
 */
#include "platform/progress.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace korvalen::platform {
namespace {

constexpr auto kQuietTime = std::chrono::seconds(1);
constexpr auto kFollowInterval = std::chrono::milliseconds(100);

// One decimal of the unit that suits the larger figure: kB below a megabyte, MB above.
std::string Amount(std::uint64_t bytes, bool megabytes) {
  // Room for the largest 64-bit count: about 1.8e13 MB is 14 digits, a point and one decimal.
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (megabytes ? 1e6 : 1e3));
  return text;
}

}  // namespace

// started_ reads clock_, which is declared before it and so is already set.
Progress::Progress(ViewFactory make_view, std::string host, Clock clock)
    : make_view_(std::move(make_view)),
      host_(std::move(host)),
      clock_(std::move(clock)),
      started_(clock_()) {}

Progress::~Progress() {
  Hide();
}

void Progress::Report(ProgressStep step) {
  step_ = std::move(step);
  Follow(clock_());
  if (cancelled_) throw ECancelled();
}

bool Progress::Cancelled() {
  Follow(clock_());
  return cancelled_;
}

void Progress::Hide() {
  // The member is emptied before Close runs, so a second Hide, such as the destructor's, finds
  // nothing to close.
  if (view_) std::exchange(view_, nullptr)->Close();
}

bool Progress::Due(std::chrono::steady_clock::time_point now) const {
  // With a view shown at 1.00 s, a report at 1.05 s is skipped and one at 1.10 s is drawn. Without
  // a view only the first second counts, so after Hide the next report may reopen it at once.
  return now - started_ >= kQuietTime && (!view_ || now - shown_at_ >= kFollowInterval);
}

void Progress::Follow(std::chrono::steady_clock::time_point now) {
  if (!Due(now)) return;
  if (!view_) {
    if (step_.activity.empty()) return;  // nothing to say yet
    view_ = make_view_();
    if (!view_) return;
  }
  shown_at_ = now;
  view_->Show(host_, step_);
  cancelled_ = cancelled_ || view_->CancelRequested();
}

std::string DownloadActivity(std::uint64_t received, std::uint64_t total) {
  // The larger figure picks one unit for both: 400,000 of 2,000,000 bytes reads "0.4 of 2.0 MB".
  const bool megabytes = std::max(received, total) >= 1'000'000;
  const std::string unit = megabytes ? " MB" : " kB";
  if (total == 0) return "Downloading print job — " + Amount(received, megabytes) + unit;
  return "Downloading print job — " + Amount(received, megabytes) + " of " + Amount(total, megabytes) + unit;
}

std::string PageActivity(std::string_view document, int page, int count, std::string_view printer) {
  std::string text = "Printing ";
  text.append(document).append(" — page ").append(std::to_string(page)).append(" of ");
  text.append(std::to_string(count)).append(" on ").append(printer);
  return text;
}

std::string SendingActivity(std::string_view document, std::string_view printer) {
  std::string text = "Sending ";
  text.append(document).append(" to ").append(printer);
  return text;
}

std::string JobActivity(int job, int count) {
  return "Printing job " + std::to_string(job) + " of " + std::to_string(count);
}

std::string PrinterWaitActivity(std::string_view printer) {
  return "Waiting for the printer at " + std::string(printer);
}

std::string ConversionActivity(std::string_view document) {
  return "Converting " + std::string(document);
}

}  // namespace korvalen::platform
