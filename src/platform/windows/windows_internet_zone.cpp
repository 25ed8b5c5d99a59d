/*
 * Writes a small text mark into a named stream attached to a file, leaving the file's own content
 * as it is. A failure to open the stream or to write the whole mark throws.
 */
#include "platform/windows/windows_internet_zone.h"

#include <stdexcept>
#include <string_view>

#include "platform/windows/windows_system.h"
#include "platform/windows/windows_wide_text.h"

namespace korvalen::platform {

void MarkAsFromInternet(const std::filesystem::path& file) {
  // Zone 3 is the internet zone of the system's security zones.
  static constexpr std::string_view kMark = "[ZoneTransfer]\r\nZoneId=3\r\n";
  // On NTFS a colon after the file name selects a stream: "a.docx" becomes
  // "a.docx:Zone.Identifier". A file system without such streams makes the open fail.
  const std::wstring stream = file.wstring() + L":Zone.Identifier";
  const UniqueHandle handle(::CreateFileW(stream.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (!handle ||
      !::WriteFile(handle.get(), kMark.data(), static_cast<DWORD>(kMark.size()), &written, nullptr) ||
      written != kMark.size()) {
    throw std::runtime_error("\"" + Narrow(file.filename().wstring()) +
                             "\" could not be marked as downloaded: " + LastErrorText());
  }
}

}  // namespace korvalen::platform
