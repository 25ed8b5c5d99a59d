#include <windows.h>

#include "platform/system_windows.h"
#include "support/system_texts.h"

namespace korvalen::test {

std::string MissingFileText() {
  return platform::SystemErrorText(ERROR_FILE_NOT_FOUND) + ".";
}

}  // namespace korvalen::test
