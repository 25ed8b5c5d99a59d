#pragma once

#include <cstdio>
#include <string>

#include "platform/user_interface.h"

namespace korvalen::platform {

// Boxes and reports as text on stderr: "[<title>]", the text, one empty line. A question reads one line
// from the input: "ok" or "cancel"; anything else, or the end of the input, takes the default button.
class ConsoleBackend final : public UiBackend {
 public:
  explicit ConsoleBackend(std::FILE* out = stderr, std::FILE* in = stdin) : out_(out), in_(in) {}

  void ShowMessage(MessageKind kind, std::string_view title, std::string_view text) override;
  void ShowReport(std::string_view title, std::string_view text) override;
  Answer Ask(std::string_view title, std::string_view text, Answer default_answer) override;
  // There is no dialog to show without a display: it counts as cancelled, and says so.
  std::optional<PrintDialogChoice> ShowPrintDialog(const std::vector<std::string>& printers,
                                                   const PrintDialogChoice& initial) override;
  // One updating line when the console's output is a terminal; nothing otherwise.
  std::unique_ptr<ProgressView> OpenProgress() override;

 private:
  void Print(std::string_view title, std::string_view text);

  std::FILE* out_;
  std::FILE* in_;
};

// Line breaks of the message texts are CR, CR LF or LF; a terminal wants LF.
std::string ToConsoleText(std::string_view text);

}  // namespace korvalen::platform
