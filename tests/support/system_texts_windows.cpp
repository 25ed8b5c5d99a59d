/*
 * Asks SystemErrorText for the words of ERROR_FILE_NOT_FOUND and adds the full stop.
 */
#include <windows.h>

#include "platform/windows/windows_system.h"
#include "support/system_texts.h"

namespace korvalen::test {

std::string MissingFileText() {
  return platform::SystemErrorText(ERROR_FILE_NOT_FOUND) + ".";
}

}  // namespace korvalen::test
