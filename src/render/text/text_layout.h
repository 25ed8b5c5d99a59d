#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "render/text/text_header.h"

namespace korvalen::render {

// What the text layout needs from a canvas: text widths, the text itself and page breaks. Widths and
// coordinates are device pixels.
class TTextSurface {
 public:
  virtual ~TTextSurface() = default;
  virtual int TextWidth(std::string_view text) = 0;
  // The width of `text` when it is at most `limit`, else any width above `limit`: a surface may stop
  // measuring a long text as soon as it knows.
  virtual std::int64_t TextWidthUpTo(std::string_view text, std::int64_t /*limit*/) {
    return TextWidth(text);
  }
  virtual void TextOut(int x, int y, std::string_view text) = 0;
  virtual void NewPage() = 0;
};

// The text area of a page in device pixels.
struct TTextPageGeometry {
  int Left = 0;
  int Top = 0;
  int LineWidth = 0;
  int BottomLimit = 0;  // lines end at or above it
  int LineHeight = 0;
};

// The words of a paragraph, one at a time: spaces and control characters separate them (runs count as
// one); a word that begins with a double quote runs to the next lone double quote, keeps its spaces and
// loses its quotes, and two double quotes inside it stand for one.
class ParagraphWords {
 public:
  explicit ParagraphWords(std::string_view paragraph) : paragraph_(paragraph) {}

  // The next word, nothing after the last. It points into the paragraph, or for a quoted word into this
  // object, and stays valid until the next call.
  std::optional<std::string_view> Next();

 private:
  std::string_view QuotedWord();

  std::string_view paragraph_;
  std::size_t pos_ = 0;
  std::string quoted_;
};

// The text without spaces and control characters at either end.
std::string_view TrimText(std::string_view text);

// Widens the gaps of a finished line until one more space would pass `line_width`: one space at a time,
// from the last gap to the first, round after round. A line without a gap is returned as it is (trimmed).
std::string JustifyLine(std::string line, int line_width, TTextSurface& surface);

// Breaks a paragraph into lines of at most `line_width` (a word wider than that gets a line of its own and
// runs past it); justified lines except the last are widened. A paragraph without words is one empty line.
// Each line goes to `place` as soon as it is finished.
void FillParagraphLines(std::string_view paragraph, TTextLayout layout, int line_width, TTextSurface& surface,
                        const std::function<void(std::string_view line)>& place);

// Lays out and draws the paragraphs of a document, breaking pages as the text reaches the bottom limit.
class TTextFlow {
 public:
  TTextFlow(TTextSurface& surface, TTextPageGeometry geometry, TTextLayout layout);

  void AddParagraph(std::string_view paragraph);

 private:
  void AddAsIs(std::string_view paragraph);
  void PlaceLine(std::string_view line);
  int LineX(std::string_view text);

  TTextSurface& surface_;
  TTextPageGeometry geometry_;
  TTextLayout layout_;
  int offset_ = 0;          // below the top margin
  bool page_empty_ = true;  // no line placed on the current page yet
};

}  // namespace korvalen::render
