/*
 * Draws progress on one terminal line: each Show wipes it and writes the new text in the same
 * call, and Close leaves it blank.
 */
#include "platform/terminal_progress.h"

#include <cmath>
#include <string>

#if defined(_WIN32)
#include <io.h>
#define KORVALEN_ISATTY _isatty
#define KORVALEN_FILENO _fileno
#else
#include <unistd.h>
#define KORVALEN_ISATTY isatty
#define KORVALEN_FILENO fileno
#endif

namespace korvalen::platform {
namespace {

// Back to the line's start, and the line cleared.
constexpr char kWipe[] = "\r\x1b[K";

}  // namespace

void TerminalProgressView::Show(std::string_view host, const ProgressStep& step) {
  std::string line = kWipe;
  line.append(host).append(": ").append(step.activity);
  // A negative fraction means no known total, so no percentage follows; 0.375 shows as "(38%)".
  if (step.fraction >= 0 && step.fraction <= 1)
    line.append(" (").append(std::to_string(static_cast<int>(std::lround(step.fraction * 100)))).append("%)");
  std::fwrite(line.data(), 1, line.size(), terminal_);
  // No line break ends the text, so a buffered stream could hold it back.
  std::fflush(terminal_);
}

void TerminalProgressView::Close() {
  std::fputs(kWipe, terminal_);
  std::fflush(terminal_);
}

std::unique_ptr<ProgressView> MakeTerminalProgressView(std::FILE* console) {
  // The null test comes first because the descriptor is taken from the stream.
  if (console == nullptr || KORVALEN_ISATTY(KORVALEN_FILENO(console)) == 0) return nullptr;
  return std::make_unique<TerminalProgressView>(console);
}

}  // namespace korvalen::platform
