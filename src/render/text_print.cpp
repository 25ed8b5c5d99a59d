/*
 * Takes a text job from its path to a finished printer job. The file is read, or decrypted when
 * the session says so, into one memory buffer, which is made UTF-8 before it is split. Its first
 * line supplies orientation, font, margins and layout, and each further line flows onto the pages
 * as a paragraph. The steps depend on each other: orientation goes before BeginDoc, the font after
 * it, and the page is measured once the font is set.
 */
#include "render/text_print.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "printer/printer_canvas.h"
#include "render/error_class_name.h"
#include "render/text_canvas_surface.h"
#include "render/text_header.h"
#include "render/text_layout.h"
#include "render/text_source.h"
#include "security/job_file_decryption.h"
#include "security/security_error.h"

namespace korvalen::render {

namespace {

// Capitals, descenders and accented capitals: every line has room for the tallest glyphs.
constexpr std::string_view kLineHeightSample = "MOQqpj\xC3\x91\xC3\x93";

std::ifstream OpenJobFile(const std::filesystem::path& path) {
  std::ifstream input(path, std::ios::binary);
  if (!input) {
    throw std::runtime_error("Cannot open file \"" + path.string() + "\". " + std::strerror(errno));
  }
  return input;
}

void ReadWholeFile(const std::filesystem::path& path, security::PlainBytes& bytes) {
  std::ifstream input = OpenJobFile(path);
  constexpr std::size_t kChunk = 1 << 16;
  // The last read is usually short and sets the fail state, but its bytes still count: a file of
  // 70000 bytes grows the buffer to 65536, then to 131072, and is cut back to 70000 before the
  // loop ends.
  while (input) {
    const std::size_t old_size = bytes.size();
    bytes.resize(old_size + kChunk);
    input.read(bytes.data() + old_size, kChunk);
    bytes.resize(old_size + static_cast<std::size_t>(input.gcount()));
  }
  if (input.bad()) throw std::runtime_error("Cannot read file \"" + path.string() + "\"");
}

void DecryptWholeFile(const security::DownloadState& download, std::istream& input, security::PlainBytes& bytes) {
  if (!download.ClientKey) throw security::CryptoError("The download has no client key");
  security::DecryptJobFile(input, bytes, download.EncMetadata, *download.ClientKey);
}

// Margins are multiplied by the resolution, so they are in inches: 0.5 at 600 DPI gives 300
// pixels. On a page 6600 pixels high that bottom margin puts BottomLimit at 6300, a position from
// the top and not a height. The height sample is measured in the canvas's current font.
TTextPageGeometry PageGeometry(printer::TPrinter& printer, const TTextHeader& header) {
  const int left = RoundToInt(header.LeftMargin * printer.XDPI());
  const int right = RoundToInt(header.RightMargin * printer.XDPI());
  const int top = RoundToInt(header.TopMargin * printer.YDPI());
  const int bottom = RoundToInt(header.BottomMargin * printer.YDPI());
  TTextPageGeometry geometry;
  geometry.Left = left;
  geometry.Top = top;
  geometry.LineWidth = RoundToInt(static_cast<double>(printer.PageWidth()) - left - right);
  geometry.BottomLimit = RoundToInt(static_cast<double>(printer.PageHeight()) - bottom);
  geometry.LineHeight = printer.Canvas().TextHeight(kLineHeightSample);
  return geometry;
}

void PrintText(printer::TPrinter& printer, security::PlainBytes& bytes) {
  NormaliseTextEncoding(bytes);
  // Paragraphs are read one at a time: a file of short lines costs no more than its bytes.
  TextLines lines(std::string_view(bytes.data(), bytes.size()));
  // An empty file yields no first line and is treated as one with an empty header. The fields are
  // owned strings and serve twice, before and after BeginDoc.
  const std::vector<std::string> fields = SplitHeaderFields(lines.Next().value_or(std::string_view()));
  printer.SetOrientation(ParseTextOrientation(fields));
  printer.BeginDoc();

  const TTextHeader header = ParseTextHeader(fields);
  // The printer set the font's resolution at BeginDoc, so sizes are points at the printer's resolution.
  printer::TFont& font = printer.Canvas().Font();
  const int pixels_per_inch = font.PixelsPerInch;
  // This replaces the whole font, resolution included, which is why the printer's value is saved
  // before and put back after.
  font = header.Font;
  font.PixelsPerInch = pixels_per_inch;

  TTextCanvasSurface surface(printer);
  // The geometry must be taken after the font assignment, or the line height would belong to the
  // previous font.
  TTextFlow flow(surface, PageGeometry(printer, header), header.Layout);
  while (const std::optional<std::string_view> paragraph = lines.Next()) flow.AddParagraph(*paragraph);
  printer.EndDoc();
}

void ReportPrinterFailure(jobs::PrintSession& session, const std::exception& failure) {
  try {
    // A failure can come before BeginDoc, for example when the file does not open, and then there
    // is no job to abort.
    if (session.printer.Printing()) session.printer.Abort();
  } catch (const std::exception&) {
    // The job is lost either way; the user hears about the failure that ended it.
  }
  session.ui.ShowErrorBox("Printer Name: \"" + session.printer.PrinterName() +
                          "\" - Error: " + failure.what());
  session.close_main_window();
}

}  // namespace

void PrintTextFile(jobs::PrintSession& session, const std::filesystem::path& path, int copies) {
  printer::TPrinter& printer = session.printer;
  try {
    printer.SetRawMode(false);
    printer.SetCopies(copies);
    printer.SetTitle(path.filename().string());
    security::PlainBytes bytes;
    if (session.download.EncryptJob) {
      std::ifstream input = OpenJobFile(path);
      // Only decryption sits in this inner block, so its failures get their own message and return
      // before anything is printed. A file that does not open is reported by the outer handler
      // instead.
      try {
        DecryptWholeFile(session.download, input, bytes);
      } catch (const std::exception& failure) {
        session.ui.ShowErrorBox("Error while decrypting: " + ErrorClassName(failure) + "\r\n" +
                                failure.what());
        session.close_main_window();
        return;
      }
    } else {
      ReadWholeFile(path, bytes);
    }
    PrintText(printer, bytes);
  } catch (const std::exception& failure) {
    ReportPrinterFailure(session, failure);
  }
}

bool IsTextJobFile(std::string_view extension) {
  // The match is exact, so ".WTXT" is not accepted.
  return extension == ".wtxt";
}

}  // namespace korvalen::render
