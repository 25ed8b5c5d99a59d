// TWinPrinter: the papers, trays, media types and fonts the driver offers, and the paper rectangles.
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/windows/windows_system.h"
#include "platform/windows/windows_wide_text.h"
#include "printer/paper_size.h"
#include "printer/printer_error.h"
#include "printer/win/win_printer.h"

namespace korvalen::printer {

namespace {

// The pattern with the last error's number for "%d" and its text for "%s".
std::string LastErrorMessage(const std::string& pattern) {
  // The code is read before anything else, since later calls may change the thread's last error.
  const DWORD code = ::GetLastError();
  std::string message = pattern;
  // The number goes in first and FillMessage then handles the text: with code 5, "error : %d,
  // (%s)" becomes "error : 5, (%s)" before the text is added.
  if (auto at = message.find("%d"); at != std::string::npos) message.replace(at, 2, std::to_string(code));
  return FillMessage(message, platform::SystemErrorText(code));
}

}  // namespace

// The counts the driver reports size the tables: a driver with more entries than usual loses none.
int TWinPrinter::Capabilities(WORD capability, void* out) {
  // Called for its effect: it reopens a closed printer, or raises EPrinter when there is none to
  // open.
  Handle();
  const TPrinterDevice* device = Device();
  // The same -1 that DeviceCapabilitiesW returns on failure, so callers need one test for both.
  if (device == nullptr) return -1;
  const std::wstring name = platform::Widen(device->Name);
  const std::wstring port = platform::Widen(device->Port);
  return ::DeviceCapabilitiesW(name.c_str(), port.c_str(), capability, static_cast<LPWSTR>(out), nullptr);
}

// The names and the codes come in two tables of the driver, matched by position.
void TWinPrinter::ReadCodeList(CodeList& list, WORD names, std::size_t name_length, WORD codes,
                               std::size_t code_size) {
  const int name_count = Capabilities(names, nullptr);
  const int code_count = Capabilities(codes, nullptr);
  if (name_count <= 0 || code_count <= 0) return;
  // Each name has a fixed-width slot and one that fills it has no terminating zero; the extra
  // character ends the last. For 40 papers of 64 characters that is 2561, and the name at position
  // 3 starts at 192.
  std::vector<wchar_t> name_table(static_cast<std::size_t>(name_count) * name_length + 1, L'\0');
  std::vector<unsigned char> code_table(static_cast<std::size_t>(code_count) * code_size, 0);
  // The second call may report another count than the first, so it is capped at what the table was
  // sized for. A failure gives -1 and the loop does not run.
  const int names_read = std::min(Capabilities(names, name_table.data()), name_count);
  const int codes_read = std::min(Capabilities(codes, code_table.data()), code_count);
  for (int i = 0; i < names_read && i < codes_read; ++i) {
    int code = 0;
    // Papers and bins have 2-byte codes, media types 4-byte ones. The bytes are copied out because
    // the table is plain bytes; the 2-byte code at position 3 starts at byte 6.
    if (code_size == sizeof(WORD)) {
      WORD word = 0;
      std::memcpy(&word, code_table.data() + i * code_size, sizeof word);
      code = word;
    } else {
      DWORD dword = 0;
      std::memcpy(&dword, code_table.data() + i * code_size, sizeof dword);
      code = static_cast<int>(dword);
    }
    list.Add(TextOf(name_table.data() + i * name_length, name_length), code);
  }
}

void TWinPrinter::DoEnumPapers(CodeList& list) {
  if (Printers().Empty()) return;  // no printer: the built-in papers serve
  // Both tables are probed first because ReadCodeList returns silently on an empty or failed one,
  // and a printer without papers must be reported.
  if (Capabilities(DC_PAPERNAMES, nullptr) < 1)
    throw EPrinter(LastErrorMessage("DoEnumPapers<DC_PAPERNAMES> error : %d, (%s)"));
  if (Capabilities(DC_PAPERS, nullptr) <= 0)
    throw EPrinter(LastErrorMessage("DoEnumPapers<DC_PAPERS> error : %d, (%s)"));
  ReadCodeList(list, DC_PAPERNAMES, 64, DC_PAPERS, sizeof(WORD));
}

void TWinPrinter::DoEnumBins(CodeList& list) {
  list.Clear();
  if (Printers().Empty()) return;
  const int names = Capabilities(DC_BINNAMES, nullptr);
  if (names < 0) throw EPrinter(LastErrorMessage("DoEnumBins<DC_BINNAMES> error : %d, (%s)"));
  // Unlike papers, having no bins is no error: the list just stays empty.
  if (names == 0) return;
  if (Capabilities(DC_BINS, nullptr) <= 0)
    throw EPrinter(LastErrorMessage("DoEnumBinss<DC_BINS> error : %d, (%s)"));
  ReadCodeList(list, DC_BINNAMES, 24, DC_BINS, sizeof(WORD));
}

void TWinPrinter::DoEnumMediaTypes(CodeList& list) {
  list.Clear();
  if (Printers().Empty()) return;
  try {
    // The codes are DWORDs here, so the size passed must be 4 for ReadCodeList to take its wider
    // branch.
    ReadCodeList(list, DC_MEDIATYPENAMES, 64, DC_MEDIATYPES, sizeof(DWORD));
  } catch (const EPrinter&) {
    // Media types are optional: a printer that cannot list them offers none.
  }
}

namespace {

int CALLBACK AddFontFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM target) {
  auto& list = *reinterpret_cast<CodeList*>(target);
  const std::string name = TextOf(font->lfFaceName, LF_FACESIZE);
  // A family is reported once for each character set it covers, so repeats are dropped and the
  // first font type seen is kept as its code.
  if (list.IndexOf(name) < 0) list.Add(name, static_cast<int>(type));
  // A nonzero result keeps the enumeration going.
  return 1;
}

}  // namespace

void TWinPrinter::DoEnumFonts(CodeList& list) {
  if (Printers().Empty()) return;
  LOGFONTW all{};
  // DEFAULT_CHARSET with the zeroed face name asks for every family in every character set.
  all.lfCharSet = DEFAULT_CHARSET;
  ::EnumFontFamiliesExW(DeviceContext(), &all, AddFontFamily, reinterpret_cast<LPARAM>(&list), 0);
}

int TWinPrinter::DoGetPaperRect(const std::string& name, TPaperRect& rect) {
  if (Printers().Empty() || RawMode()) return TPrinter::DoGetPaperRect(name, rect);
  // For the paper in use the device context knows the real margins. Its printable area starts at
  // the physical offset: an offset of 100 and a width of 4760 pixels give 100 to 4860.
  if (name == DoGetPaperName()) {
    const HDC context = DeviceContext();
    const int left = ::GetDeviceCaps(context, PHYSICALOFFSETX);
    const int top = ::GetDeviceCaps(context, PHYSICALOFFSETY);
    rect.PhysicalRect = {0, 0, ::GetDeviceCaps(context, PHYSICALWIDTH),
                         ::GetDeviceCaps(context, PHYSICALHEIGHT)};
    rect.WorkRect = {left, top, left + ::GetDeviceCaps(context, HORZRES),
                     top + ::GetDeviceCaps(context, VERTRES)};
    return 1;
  }
  // From here on a paper that cannot be measured gives empty rectangles, still with the result 1.
  rect = {};
  const int count = Capabilities(DC_PAPERSIZE, nullptr);
  // The position in the supported list is used as the index into the driver's size table, so that
  // list must keep the driver's order.
  const int index = PaperSize().SupportedPaperList().IndexOf(name);
  if (count <= 0 || index < 0 || index >= count) return 1;
  std::vector<POINT> sizes(static_cast<std::size_t>(count));
  if (Capabilities(DC_PAPERSIZE, sizes.data()) <= index) return 1;
  const POINT size = sizes[static_cast<std::size_t>(index)];  // tenths of a millimetre
  const auto pixels = [](LONG tenths, int dpi) {
    // An inch is 254 tenths of a millimetre: a width of 2100 at 600 dpi is 4960.6 and rounds to
    // 4961 pixels.
    return static_cast<int32_t>(std::lround(static_cast<double>(tenths) * dpi / 254));
  };
  rect.PhysicalRect = {0, 0, pixels(size.x, XDPI()), pixels(size.y, YDPI())};
  // The size table tells nothing of margins, so the whole sheet stands as the work area.
  rect.WorkRect = rect.PhysicalRect;
  return 1;
}

}  // namespace korvalen::printer
