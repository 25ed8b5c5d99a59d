/*
 * Wraps the spooler queries whose answers vary in length: each asks for the size first, then calls
 * again with a buffer of that size. Failures come back as empty handles, buffers or strings, not
 * as exceptions.
 */
#include "printer/win/win_spooler.h"

#include "platform/windows/windows_wide_text.h"

namespace korvalen::printer {

SpoolerHandle OpenSpoolerPrinter(const std::string& name) {
  std::wstring wide = platform::Widen(name);
  HANDLE handle = nullptr;
  if (!::OpenPrinterW(wide.data(), &handle, nullptr)) return {};
  return SpoolerHandle(handle);
}

SpoolerBuffer GetPrinterInfo(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  ::GetPrinterW(printer, level, nullptr, 0, &needed);
  if (needed == 0) return {};
  // Rounds up to whole units: with a 16-byte unit, 100 bytes take 7 units, and the second call is
  // offered all 112 bytes.
  SpoolerBuffer buffer((needed + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
  const DWORD size = static_cast<DWORD>(buffer.size() * sizeof(std::max_align_t));
  if (!::GetPrinterW(printer, level, reinterpret_cast<BYTE*>(buffer.data()), size, &needed)) return {};
  return buffer;
}

std::string DefaultPrinterName() {
  DWORD size = 0;
  ::GetDefaultPrinterW(nullptr, &size);
  if (size == 0) return {};
  std::wstring name(size, L'\0');
  if (!::GetDefaultPrinterW(name.data(), &size)) return {};
  return TextOf(name.c_str());
}

std::string TextOf(const wchar_t* text) {
  return text == nullptr ? std::string() : platform::Narrow(text);
}

std::string TextOf(const wchar_t* text, std::size_t limit) {
  if (text == nullptr) return {};
  // The limit is tested before the character, so a field filled to its end is not read past.
  std::size_t length = 0;
  while (length < limit && text[length] != L'\0') ++length;
  return platform::Narrow(std::wstring_view(text, length));
}

}  // namespace korvalen::printer
