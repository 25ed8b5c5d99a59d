// Drives the Windows printer backend on the spooler the way the print job does, so that the Linux suite can
// check what reaches the shared cupsd's queues through Wine:
//
//   korvalen-printer-probe.exe list                          the printers, the default first, one a line
//   korvalen-printer-probe.exe raw <printer> <file> <title>  sends the file's bytes as a raw document
//   korvalen-printer-probe.exe draw <printer> <text> [copies=N] [paper=P] [bin=B] [duplex=D] [landscape]
//                                [dialog=<printer>:<paper code>:<orientation code>]
//                                                             one drawn page with the text, after the
//                                                             settings; prints the settings read back.
//                                                             dialog= hands over the named printer's
//                                                             DEVMODE with that paper and orientation,
//                                                             as the print dialog does
//   korvalen-printer-probe.exe image <printer>               one page filled with a test image of 256 by
//                                                             1200 pixels, two bands for GDI: left half
//                                                             red, green and blue from row 0, 400 and 1024;
//                                                             right half transparent, half-transparent
//                                                             black and black from the same rows
//   korvalen-printer-probe.exe facts <printer>               facts the reports do not send and the font
//                                                             families, one a line
//   korvalen-printer-probe.exe default <printer>             makes it the default; prints the first printer
//                                                             of the list before and after
//   korvalen-printer-probe.exe duplex-default <printer> <1|2|3>   stores the duplex default, then puts the
//                                                             previous one back; prints the previous value,
//                                                             the default read after the change and after
//                                                             putting it back
//
// Failures print the printer layer's message on standard error and end with 1.
#include "printer/win/win_spooler.h"
// The headers below see the plain names that the spooler header takes back from the system's macros.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/windows/windows_wide_text.h"
#include "printer/paper_size.h"
#include "printer/printer_canvas.h"
#include "printer/printer_defaults.h"
#include "printer/printer_instance.h"
#include "probe_main.h"

namespace {

using korvalen::printer::TDuplexMode;
using korvalen::printer::TPrinter;

void Print(const std::string& line) {
  const std::string text = line + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void Select(TPrinter& printer, const std::string& name) {
  if (!korvalen::printer::SelectPrinterByName(printer, name)) throw std::runtime_error("no printer " + name);
}

int Raw(TPrinter& printer, const std::string& name, const std::string& file, const std::string& title) {
  std::ifstream in(std::filesystem::path(korvalen::platform::Widen(file)), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Select(printer, name);
  printer.SetRawMode(true);
  printer.SetTitle(title);
  printer.BeginDoc();
  size_t written = 0;
  const bool ok = printer.Write(bytes.data(), bytes.size(), written);
  printer.EndDoc();
  Print((ok ? "written " : "refused ") + std::to_string(written));
  return ok ? 0 : 1;
}

const char* DuplexName(TDuplexMode mode) {
  switch (mode) {
    case TDuplexMode::LongEdge:
      return "long";
    case TDuplexMode::ShortEdge:
      return "short";
    default:
      return "one";
  }
}

// The DEVMODE that the print dialog would hand over after the user chose a paper and an orientation for
// `printer`: its driver's settings with those two changed.
std::vector<std::byte> DialogSettings(const std::string& word) {
  const size_t paper_at = word.find(':', 7);
  const size_t orientation_at = word.find(':', paper_at + 1);
  std::wstring name = korvalen::platform::Widen(word.substr(7, paper_at - 7));
  const korvalen::printer::SpoolerHandle handle =
      korvalen::printer::OpenSpoolerPrinter(word.substr(7, paper_at - 7));
  const LONG size = ::DocumentPropertiesW(nullptr, handle.get(), name.data(), nullptr, nullptr, 0);
  if (!handle || size <= 0) throw std::runtime_error("no settings for " + word);
  korvalen::printer::SpoolerBuffer buffer = korvalen::printer::SpoolerBufferOf(static_cast<size_t>(size));
  auto* devmode = reinterpret_cast<DEVMODEW*>(buffer.data());
  if (::DocumentPropertiesW(nullptr, handle.get(), name.data(), devmode, nullptr, DM_OUT_BUFFER) != IDOK)
    throw std::runtime_error("no settings for " + word);
  devmode->dmFields |= korvalen::printer::DM_PAPERSIZE | korvalen::printer::DM_ORIENTATION;
  devmode->dmPaperSize =
      static_cast<short>(std::stoi(word.substr(paper_at + 1, orientation_at - paper_at - 1)));
  devmode->dmOrientation = static_cast<short>(std::stoi(word.substr(orientation_at + 1)));
  const auto* bytes = reinterpret_cast<const std::byte*>(buffer.data());
  return {bytes, bytes + size};
}

int Draw(TPrinter& printer, const std::vector<std::string>& words) {
  Select(printer, words[1]);
  printer.SetRawMode(false);
  printer.SetTitle("probe drawing");
  for (size_t i = 3; i < words.size(); ++i) {
    const std::string& word = words[i];
    const std::string value = word.substr(word.find('=') + 1);
    if (word.starts_with("dialog=")) printer.TakeDialogSettings(DialogSettings(word));
    if (word.starts_with("copies=")) printer.SetCopies(std::stoi(value));
    if (word.starts_with("paper=")) printer.PaperSize().SetPaperName(value);
    if (word.starts_with("bin=")) printer.SetBinName(value);
    if (word == "landscape") printer.SetOrientation(korvalen::printer::TPrinterOrientation::Landscape);
    if (word.starts_with("duplex="))
      printer.SetDuplex(value == "long"    ? TDuplexMode::LongEdge
                        : value == "short" ? TDuplexMode::ShortEdge
                                           : TDuplexMode::OneSided);
  }
  Print("copies=" + std::to_string(printer.Copies()) + " paper=" + printer.PaperSize().PaperName() +
        " bin=" + printer.BinName() + " duplex=" + DuplexName(printer.Duplex()) +
        " landscape=" + (IsLandscape(printer.Orientation()) ? "yes" : "no"));
  printer.BeginDoc();
  auto& canvas = printer.Canvas();
  canvas.Font().Name = "Arial";
  canvas.Font().Size = 24;
  const int inch = printer.XDPI();
  canvas.TextOut(inch, inch, words[2]);
  canvas.Pen().Width = inch / 50;
  canvas.Rectangle({inch / 2, inch / 2, printer.PageWidth() - inch / 2, inch * 2});
  printer.EndDoc();
  Print("page " + std::to_string(printer.PageWidth()) + "x" + std::to_string(printer.PageHeight()) + " at " +
        std::to_string(inch) + " dpi, text " + std::to_string(canvas.TextWidth(words[2])) + " wide");
  return 0;
}

korvalen::printer::TPixelImage TestImage() {
  korvalen::printer::TPixelImage image{256, 1200, {}};
  image.pixels.reserve(256 * 1200);
  for (int y = 0; y < image.height; ++y) {
    const int part = y < 400 ? 0 : y < 1024 ? 1 : 2;
    for (int x = 0; x < image.width; ++x) {
      const uint32_t left[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
      const uint32_t right[] = {0x00000000, 0x80000000, 0xFF000000};
      image.pixels.push_back(x < image.width / 2 ? left[part] : right[part]);
    }
  }
  return image;
}

int Image(TPrinter& printer, const std::string& name) {
  Select(printer, name);
  printer.SetRawMode(false);
  printer.SetTitle("probe image");
  printer.BeginDoc();
  printer.Canvas().StretchDraw({0, 0, printer.PageWidth(), printer.PageHeight()}, TestImage());
  printer.EndDoc();
  Print("page " + std::to_string(printer.PageWidth()) + "x" + std::to_string(printer.PageHeight()));
  return 0;
}

int Run(const std::vector<std::string>& words) {
  korvalen::printer::ProcessPrinter process_printer;
  TPrinter& printer = process_printer.get();
  if (words.size() == 1 && words[0] == "list") {
    for (const std::string& name : printer.Printers().Names()) Print(name);
    return 0;
  }
  if (words.size() == 2 && words[0] == "facts") {
    Select(printer, words[1]);
    Print("manufacturer=" + printer.GetManufacturer());
    Print(std::string("copies=") + (printer.GetCanRenderCopies() ? "yes" : "no"));
    Print(std::string("can-print=") + (printer.GetCanPrint() ? "yes" : "no"));
    Print(std::string("raw-only=") + (printer.GetIsRaw() ? "yes" : "no"));
    for (const std::string& font : printer.Fonts().Names()) Print("font=" + font);
    return 0;
  }
  if (words.size() == 4 && words[0] == "raw") return Raw(printer, words[1], words[2], words[3]);
  if (words.size() >= 3 && words[0] == "draw") return Draw(printer, words);
  if (words.size() == 2 && words[0] == "image") return Image(printer, words[1]);
  if (words.size() == 2 && words[0] == "default") {
    Print(printer.Printers().Empty() ? "" : printer.Printers().Name(0));
    if (!korvalen::printer::SetDefaultPrinter(words[1])) return 1;
    printer.Refresh();
    Print(printer.Printers().Empty() ? "" : printer.Printers().Name(0));
    return 0;
  }
  if (words.size() == 3 && words[0] == "duplex-default") {
    const auto store = [&](int32_t mode) {
      Select(printer, words[1]);
      const int32_t previous = korvalen::printer::SetPrinterDuplex(printer, mode);
      printer.Refresh();
      Select(printer, words[1]);
      return previous;
    };
    const int32_t previous = store(std::stoi(words[2]));
    const std::string changed = DuplexName(printer.GetDefaultDuplex());
    if (previous > 0) store(previous);
    Print(std::to_string(previous) + " " + changed + " " + DuplexName(printer.GetDefaultDuplex()));
    return previous < 0 ? 1 : 0;
  }
  std::fputs("usage: see the head of tests/windows/tools/printer_probe.cpp\n", stderr);
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  return korvalen::test::RunProbe(argc, argv, Run);
}
