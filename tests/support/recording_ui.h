#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/user_interface.h"

namespace korvalen::test {

// A user interface for in-process tests: records every box, answers questions from a list.
class RecordingUi {
 public:
  struct Shown {
    std::string title;
    std::string text;
  };

  RecordingUi();

  platform::UserInterface& ui() { return ui_; }
  const std::vector<Shown>& shown() const { return state_->shown; }
  std::vector<std::string> Texts() const;
  // Answers for the next questions, in order; the default button once they run out.
  void AnswerWith(std::deque<platform::Answer> answers) { state_->answers = std::move(answers); }
  // The print dialog's answer: nullopt (the default) cancels it.
  void ChooseInPrintDialog(std::optional<platform::PrintDialogChoice> choice) {
    state_->dialog_choice = choice;
  }
  // Called after each box is recorded (to change the world between two steps of a test).
  void OnShown(std::function<void(const Shown&)> hook) { state_->hook = std::move(hook); }

  // What the progress view was given, "host: activity" each, while progress is tracked.
  const std::vector<std::string>& progress() const { return state_->progress; }
  // Presses the progress view's Cancel once `press` says so of a step it shows.
  void CancelProgressWhen(std::function<bool(const platform::ProgressStep&)> press) {
    state_->cancel_when = std::move(press);
  }

 private:
  struct State {
    std::vector<Shown> shown;
    std::deque<platform::Answer> answers;
    std::function<void(const Shown&)> hook;
    std::optional<platform::PrintDialogChoice> dialog_choice;
    std::vector<std::string> progress;
    std::function<bool(const platform::ProgressStep&)> cancel_when;
  };
  class Backend;
  class ProgressView;
  std::shared_ptr<State> state_;
  platform::UserInterface ui_;
};

}  // namespace korvalen::test
