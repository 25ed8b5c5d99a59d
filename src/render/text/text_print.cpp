#include "render/text/text_print.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "printer/printer_canvas.h"
#include "render/text/text_canvas_surface.h"
#include "render/text/text_header.h"
#include "render/text/text_layout.h"
#include "render/text/text_source.h"

namespace korvalen::render {

namespace {

// Capitals, descenders and accented capitals: every line has room for the tallest glyphs.
constexpr std::string_view kLineHeightSample = "MOQqpj\xC3\x91\xC3\x93";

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
  const std::vector<std::string> fields = SplitHeaderFields(lines.Next().value_or(std::string_view()));
  printer.SetOrientation(ParseTextOrientation(fields));
  printer.BeginDoc();

  const TTextHeader header = ParseTextHeader(fields);
  // The printer set the font's resolution at BeginDoc, so sizes are points at the printer's resolution.
  printer::TFont& font = printer.Canvas().Font();
  const int pixels_per_inch = font.PixelsPerInch;
  font = header.Font;
  font.PixelsPerInch = pixels_per_inch;

  TTextCanvasSurface surface(printer);
  TTextFlow flow(surface, PageGeometry(printer, header), header.Layout);
  while (const std::optional<std::string_view> paragraph = lines.Next()) flow.AddParagraph(*paragraph);
  printer.EndDoc();
}

void ReportPrinterFailure(const jobs::PrintTarget& target, const std::exception& failure) {
  try {
    if (target.printer.Printing()) target.printer.Abort();
  } catch (const std::exception&) {
    // The job is lost either way; the user hears about the failure that ended it.
  }
  target.ui.ShowErrorBox("Printer Name: \"" + target.printer.PrinterName() + "\" - Error: " + failure.what());
  target.end_run_after_command();
}

}  // namespace

void PrintTextFile(const jobs::PrintTarget& target, jobs::JobFile& file, int copies) {
  printer::TPrinter& printer = target.printer;
  try {
    printer.SetRawMode(false);
    printer.SetCopies(copies);
    printer.SetTitle(file.Name());
    security::PlainBytes bytes = jobs::TakeJobFileContent(file);
    PrintText(printer, bytes);
  } catch (const std::exception& failure) {
    ReportPrinterFailure(target, failure);
  }
}

}  // namespace korvalen::render
