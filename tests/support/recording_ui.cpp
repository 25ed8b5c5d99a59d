/*
 * Plays the user for in-process tests: questions and the print dialog are answered at once from
 * prepared values, and what was shown is kept. The backend and the progress views it opens share
 * one state with the RecordingUi, so an answer or hook set in the middle of a test counts from the
 * next call on.
 */
#include "support/recording_ui.h"

namespace korvalen::test {

class RecordingUi::ProgressView final : public platform::ProgressView {
 public:
  explicit ProgressView(std::shared_ptr<State> state) : state_(std::move(state)) {}

  void Show(std::string_view host, const platform::ProgressStep& step) override {
    state_->progress.push_back(std::string(host) + ": " + step.activity);
    // Once pressed, Cancel stays pressed for this view, and `cancel_when` is not asked again. The
    // next view starts unpressed.
    cancelled_ = cancelled_ || (state_->cancel_when && state_->cancel_when(step));
  }
  bool CancelRequested() override { return cancelled_; }
  void Close() override {}

 private:
  std::shared_ptr<State> state_;
  bool cancelled_ = false;
};

class RecordingUi::Backend final : public platform::UiBackend {
 public:
  explicit Backend(std::shared_ptr<State> state) : state_(std::move(state)) {}

  void ShowMessage(platform::MessageKind, std::string_view title, std::string_view text) override {
    Record(title, text);
  }
  void ShowReport(std::string_view title, std::string_view text) override { Record(title, text); }
  platform::Answer Ask(std::string_view title, std::string_view text, platform::Answer fallback) override {
    Record(title, text);
    // Looked at only after Record() has run the hook, so a hook may still supply the answer to the
    // very question it sees.
    if (state_->answers.empty()) return fallback;
    platform::Answer next = state_->answers.front();
    state_->answers.pop_front();
    return next;
  }
  std::optional<platform::PrintDialogChoice> ShowPrintDialog(const std::vector<std::string>&,
                                                             const platform::PrintDialogChoice&) override {
    Record("Print", "print dialog");
    return state_->dialog_choice;
  }
  std::unique_ptr<platform::ProgressView> OpenProgress() override {
    return std::make_unique<ProgressView>(state_);
  }

 private:
  void Record(std::string_view title, std::string_view text) {
    state_->shown.push_back({std::string(title), std::string(text)});
    // The hook gets a reference into `shown`, good only until another box is recorded.
    if (state_->hook) state_->hook(state_->shown.back());
  }

  std::shared_ptr<State> state_;
};

// The lambda copies the shared pointer instead of capturing `this`. That needs `state_` to be
// declared before `ui_`, as members are initialised in that order.
RecordingUi::RecordingUi()
    : state_(std::make_shared<State>()), ui_([state = state_] { return std::make_unique<Backend>(state); }) {}

std::vector<std::string> RecordingUi::Texts() const {
  std::vector<std::string> texts;
  for (const auto& s : state_->shown) texts.push_back(s.text);
  return texts;
}

}  // namespace korvalen::test
