#include "printer/debug_log.h"

#include <fcntl.h>

#include <cstdlib>
#include <string>

#include "platform/unique_fd.h"

namespace korvalen::printer {

void DebugLog(std::string_view line) {
  const char* target = std::getenv(kDebugLogVariable);
  if (target == nullptr || *target == '\0') return;
  std::string text(line);
  text += '\n';
  if (std::string_view(target) == "-") {
    platform::WriteFull(STDERR_FILENO, text.data(), text.size());
    return;
  }
  // The log is appended to, never followed through a link: a shared folder must not redirect it.
  platform::UniqueFd fd(::open(target, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd) platform::WriteFull(fd.get(), text.data(), text.size());
}

}  // namespace korvalen::printer
