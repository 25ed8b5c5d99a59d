#include "support/recording_ui.h"

namespace korvalen::test {
namespace {

class RecordingBackend final : public platform::UiBackend {
 public:
  using Record = std::function<void(std::string_view, std::string_view)>;
  using Answer = std::function<platform::Answer(platform::Answer)>;
  RecordingBackend(Record record, Answer answer) : record_(std::move(record)), answer_(std::move(answer)) {}

  void ShowMessage(platform::MessageKind, std::string_view title, std::string_view text) override {
    record_(title, text);
  }
  void ShowReport(std::string_view title, std::string_view text) override { record_(title, text); }
  platform::Answer Ask(std::string_view title, std::string_view text, platform::Answer fallback) override {
    record_(title, text);
    return answer_(fallback);
  }

 private:
  Record record_;
  Answer answer_;
};

}  // namespace

RecordingUi::RecordingUi()
    : state_(std::make_shared<State>()), ui_([state = state_] {
        return std::make_unique<RecordingBackend>(
            [state](std::string_view title, std::string_view text) {
              state->shown.push_back({std::string(title), std::string(text)});
              if (state->hook) state->hook(state->shown.back());
            },
            [state](platform::Answer fallback) {
              if (state->answers.empty()) return fallback;
              platform::Answer next = state->answers.front();
              state->answers.pop_front();
              return next;
            });
      }) {}

std::vector<std::string> RecordingUi::Texts() const {
  std::vector<std::string> texts;
  for (const auto& s : state_->shown) texts.push_back(s.text);
  return texts;
}

}  // namespace korvalen::test
