#pragma once

#include <cstdio>
#include <memory>

#include "platform/progress.h"

namespace korvalen::platform {

// Progress as one line of a terminal, rewritten in place and wiped when the work ends. The console has no
// Cancel button: the terminal's interrupt stops the program as it always did.
class TerminalProgressView final : public ProgressView {
 public:
  explicit TerminalProgressView(std::FILE* terminal) : terminal_(terminal) {}
  void Show(std::string_view host, const ProgressStep& step) override;
  bool CancelRequested() override { return false; }
  void Close() override;

 private:
  std::FILE* terminal_;
};

// The terminal view on `console` when it is a terminal; null otherwise, so that what a script reads from the
// console stays exactly as it was.
std::unique_ptr<ProgressView> MakeTerminalProgressView(std::FILE* console);

}  // namespace korvalen::platform
