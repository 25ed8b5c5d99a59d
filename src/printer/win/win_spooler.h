#pragma once

// The spooler's and GDI's declarations for the Windows printer backend. Some of their macros share a name
// with the printer layer's own functions (SetPrinter, SetDefaultPrinter, the canvas's TextOut): they are
// removed here, so that the printer layer's headers read the same in every file, and the system's wide
// functions are called by their W names. The DEVMODE field flags are the printer layer's constants
// (dev_mode.h), of the same values.
#include <windows.h>
#include <winspool.h>

#undef SetPrinter
#undef SetDefaultPrinter
#undef GetDefaultPrinter
#undef TextOut

#include <cstddef>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "printer/dev_mode.h"

namespace korvalen::printer {

// An open spooler handle of one printer, closed on every way out.
using SpoolerHandle = UniqueHandle<void, ::ClosePrinter>;

// Opens the named printer with the access of an ordinary user; an empty handle when it cannot be opened.
SpoolerHandle OpenSpoolerPrinter(const std::string& name);

// The memory of a variable-length spooler answer (PRINTER_INFO_*, DRIVER_INFO_*, a DEVMODEW with its
// driver's part), aligned for any of them.
using SpoolerBuffer = std::vector<std::max_align_t>;

// A buffer of at least `bytes` bytes, zeroed.
inline SpoolerBuffer SpoolerBufferOf(std::size_t bytes) {
  return SpoolerBuffer((bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
}

// GetPrinterW at `level`: the answer, or an empty buffer when the call fails (GetLastError tells why).
SpoolerBuffer GetPrinterInfo(HANDLE printer, DWORD level);

template <typename Info>
Info* InfoOf(SpoolerBuffer& buffer) {
  return buffer.empty() ? nullptr : reinterpret_cast<Info*>(buffer.data());
}

// The user's default printer; empty when none is set.
std::string DefaultPrinterName();

// The text of a wide name field, empty for a null pointer; at most `limit` characters of a fixed field.
std::string TextOf(const wchar_t* text);
std::string TextOf(const wchar_t* text, std::size_t limit);

}  // namespace korvalen::printer
