/*
 * Carries messages, reports and questions over two stdio streams: each is written to out_ as a
 * titled block, and a question then reads one line from in_ as its answer. A print dialog cannot
 * be shown this way, so it prints a notice and returns no choice.
 */
#include "platform/console_ui.h"

#include <string>

#include "platform/terminal_progress.h"

namespace korvalen::platform {

std::string ToConsoleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // "\r\n" and a lone "\r" each become one "\n": "a\r\nb\rc" gives "a\nb\nc".
    if (text[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

void ConsoleBackend::Print(std::string_view title, std::string_view text) {
  // Appended piece by piece: GCC 12 warns wrongly (-Wrestrict) about "[" + std::string in optimised builds.
  std::string block;
  block.append("[").append(title).append("]\n").append(ToConsoleText(text)).append("\n\n");
  std::fwrite(block.data(), 1, block.size(), out_);
  // Flushed so that a question is visible before Ask blocks on the input.
  std::fflush(out_);
}

void ConsoleBackend::ShowMessage(MessageKind, std::string_view title, std::string_view text) {
  Print(title, text);
}

void ConsoleBackend::ShowReport(std::string_view title, std::string_view text) {
  Print(title, text);
}

Answer ConsoleBackend::Ask(std::string_view title, std::string_view text, Answer default_answer) {
  Print(title, text);
  std::string line;
  for (int c = std::fgetc(in_); c != EOF && c != '\n'; c = std::fgetc(in_))
    line.push_back(static_cast<char>(c));
  // A line ended by "\r\n" still holds its "\r" here, and "ok\r" would not match.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line == "ok") return Answer::kOk;
  if (line == "cancel") return Answer::kCancel;
  // The match is exact, so "OK", an empty line and the end of input all give the default.
  return default_answer;
}

std::optional<PrintDialogChoice> ConsoleBackend::ShowPrintDialog(const std::vector<std::string>&,
                                                                 const PrintDialogChoice&) {
  Print("Print", "The print dialog needs a display; the job was cancelled.");
  return std::nullopt;
}

std::unique_ptr<ProgressView> ConsoleBackend::OpenProgress() {
  return MakeTerminalProgressView(out_);
}

}  // namespace korvalen::platform
