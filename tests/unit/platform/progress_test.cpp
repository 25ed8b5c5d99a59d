/*
 * Runs Progress against a clock moved by hand and a view that records, so its delays are checked
 * to the millisecond without waiting. A test moves now_ on, calls Report and reads from record_
 * what was opened, shown or closed. The view opens once the work has lasted a second, is refreshed
 * at most every 100 ms, and is asked for a cancel at those same looks.
 */
#include "platform/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvalen::platform {
namespace {

using namespace std::chrono_literals;

// A view that records what it was shown, with a Cancel the test presses.
struct RecordedView {
  std::vector<std::string> shown;
  int opened = 0;
  int closed = 0;
  bool cancel = false;
};

class RecordingView final : public ProgressView {
 public:
  explicit RecordingView(RecordedView& record) : record_(record) { ++record_.opened; }
  void Show(std::string_view host, const ProgressStep& step) override {
    record_.shown.push_back(std::string(host) + " " + step.activity);
  }
  bool CancelRequested() override { return record_.cancel; }
  void Close() override { ++record_.closed; }

 private:
  // The record belongs to the fixture and outlives the view, so closed can still be read once
  // Progress is gone.
  RecordedView& record_;
};

class ProgressTest : public testing::Test {
 protected:
  std::unique_ptr<Progress> Make() {
    // The view comes from a callback, so opened counts how often Progress asked for one and stays
    // 0 while the work is short.
    return std::make_unique<Progress>([this] { return std::make_unique<RecordingView>(record_); },
                                      "shop.example", [this] { return now_; });
  }

  std::chrono::steady_clock::time_point now_{};
  RecordedView record_;
};

TEST_F(ProgressTest, ShortWorkShowsNothing) {
  {
    const auto progress = Make();
    // 100 steps of 9 ms make 900 ms, just short of the second.
    for (int step = 0; step < 100; ++step) {
      now_ += 9ms;
      progress->Report({"Downloading print job — 1.0 MB", -1});
    }
  }
  EXPECT_EQ(record_.opened, 0);
}

TEST_F(ProgressTest, LongWorkShowsAfterASecondAtMostTenTimesASecondAndClosesAtItsEnd) {
  {
    const auto progress = Make();
    for (int step = 1; step <= 300; ++step) {  // 3 s in steps of 10 ms
      now_ += 10ms;
      progress->Report({"page " + std::to_string(step), step / 300.0});
    }
    EXPECT_EQ(record_.opened, 1);
    // Step 100 is the first to reach 1000 ms; the 99 reports before it are dropped, not queued.
    EXPECT_EQ(record_.shown.front(), "shop.example page 100");
    EXPECT_EQ(record_.shown.size(), 21u);  // at 1.0 s, then every 100 ms up to 3.0 s
    EXPECT_EQ(record_.closed, 0);
  }
  EXPECT_EQ(record_.closed, 1);
}

TEST_F(ProgressTest, CancelStopsTheWorkAtItsNextReport) {
  const auto progress = Make();
  now_ += 2s;
  progress->Report({"Converting invoice.docx", -1});
  record_.cancel = true;
  now_ += 50ms;
  EXPECT_NO_THROW(progress->Report({"Converting invoice.docx", -1})) << "seen at the next look, 100 ms on";
  now_ += 50ms;
  EXPECT_THROW(progress->Report({"Converting invoice.docx", -1}), ECancelled);
  EXPECT_TRUE(progress->Cancelled());
}

TEST_F(ProgressTest, HidingBeforeABoxClosesTheViewAndALaterReportOpensItAgain) {
  const auto progress = Make();
  now_ += 2s;
  progress->Report({"Printing a.pdf — page 1 of 3 on Office", 0});
  progress->Hide();
  EXPECT_EQ(record_.closed, 1);
  now_ += 1s;
  progress->Report({"Printing a.pdf — page 2 of 3 on Office", 0.5});
  EXPECT_EQ(record_.opened, 2);
}

TEST(ProgressTexts, SayWhatIsHappening) {
  EXPECT_EQ(DownloadActivity(12'300'000, 40'000'000), "Downloading print job — 12.3 of 40.0 MB");
  // With a total of 0 the text leaves the total out and the amount picks the unit. Otherwise the
  // total picks it, so 999 kB of 1 MB is rounded to 1.0 of 1.0 MB.
  EXPECT_EQ(DownloadActivity(51'000, 0), "Downloading print job — 51.0 kB");
  EXPECT_EQ(DownloadActivity(4'100, 7'500), "Downloading print job — 4.1 of 7.5 kB");
  EXPECT_EQ(DownloadActivity(999'000, 1'000'000), "Downloading print job — 1.0 of 1.0 MB");
  EXPECT_EQ(PageActivity("report.pdf", 37, 200, "Office"), "Printing report.pdf — page 37 of 200 on Office");
}

}  // namespace
}  // namespace korvalen::platform
