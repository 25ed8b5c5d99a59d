#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>

#include "platform/windows/windows_com_apartment.h"
#include "platform/windows/windows_internet_zone.h"
#include "platform/windows/windows_wide_text.h"
#include "printer/shell_print_to.h"

namespace korvalen::printer {

// The associated program is started and not waited for: it may still be reading the file afterwards.
const bool kPrintToReadsFileLater = true;

// The file goes to the shell as a file, never inside a command text of ours, and the printer name as the
// verb's one parameter: quoted, so that a name with spaces stays one word. A name with a quote of its own
// could not stay one word, and is not handed over. The shell's answer is not examined: a file type without
// a "printto" verb prints nothing, silently. The program gets the file marked as downloaded, so that it opens
// it as the user's own downloads are opened; a file that cannot be marked is not handed over (the mark's
// std::runtime_error goes to the caller).
void ShellPrintTo(const std::filesystem::path& path, const std::string& printer_name, int copies) {
  if (printer_name.find('"') != std::string::npos) return;
  platform::MarkAsFromInternet(path);
  const platform::ComApartment com;
  const std::wstring file = path.wstring();
  const std::wstring parameters = L"\"" + platform::Widen(printer_name) + L"\"";
  for (int copy = 0; copy < copies; ++copy) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // Not asynchronous: the program may end soon after, and the start must be done by then.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpVerb = L"printto";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_MINIMIZE;
    ::ShellExecuteExW(&info);
  }
}

}  // namespace korvalen::printer
