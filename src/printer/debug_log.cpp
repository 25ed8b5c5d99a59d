/*
 * Appends a line to the target named by an environment variable, which is looked up again on every
 * call.
 */
#include "printer/debug_log.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/file_access.h"

namespace korvalen::printer {

void DebugLog(std::string_view line) {
  const char* target = std::getenv(kDebugLogVariable);
  if (target == nullptr || *target == '\0') return;
  std::string text(line);
  // The newline joins the text first, so both go out in one write.
  text += '\n';
  if (std::string_view(target) == "-") {
    std::fwrite(text.data(), 1, text.size(), stderr);
    return;
  }
  platform::AppendToLog(std::filesystem::path(target), text);
}

}  // namespace korvalen::printer
