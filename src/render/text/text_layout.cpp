#include "render/text/text_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace korvalen::render {

namespace {

bool IsSeparator(char c) {
  return c != '\0' && static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

std::optional<std::string_view> ParagraphWords::Next() {
  while (pos_ < paragraph_.size() && IsSeparator(paragraph_[pos_])) ++pos_;
  if (pos_ >= paragraph_.size()) return std::nullopt;
  if (paragraph_[pos_] == '"') return QuotedWord();
  const std::size_t start = pos_;
  while (pos_ < paragraph_.size() && !IsSeparator(paragraph_[pos_])) ++pos_;
  return paragraph_.substr(start, pos_ - start);
}

// From the opening quote to past the closing one.
std::string_view ParagraphWords::QuotedWord() {
  quoted_.clear();
  ++pos_;
  while (pos_ < paragraph_.size()) {
    const std::size_t quote = std::min(paragraph_.find('"', pos_), paragraph_.size());
    quoted_.append(paragraph_.substr(pos_, quote - pos_));
    pos_ = quote;
    if (pos_ == paragraph_.size()) break;
    if (pos_ + 1 < paragraph_.size() && paragraph_[pos_ + 1] == '"') {
      quoted_ += '"';
      pos_ += 2;
      continue;
    }
    ++pos_;
    break;
  }
  return quoted_;
}

std::string_view TrimText(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

namespace {

// The widening steps of a line in their fixed order: one space at the start of the last gap of the current
// length that ends before the search position, then on to the left; a round that reaches the line's start
// begins again from its end with gaps one space longer.
class GapWidener {
 public:
  explicit GapWidener(std::string& line) : line_(line), search_end_(line.size()) {}

  // Inserts the next space and returns where; npos when the line has no gap to widen. A round that found
  // no gap of its length finds none of a longer one either, so a line of one word ends here.
  std::size_t Next() {
    for (;;) {
      const std::size_t found =
          search_end_ >= gap_.size() ? line_.rfind(gap_, search_end_ - gap_.size()) : std::string::npos;
      if (found != std::string::npos && found > 0) {
        line_.insert(found, 1, ' ');
        search_end_ = found;
        widened_this_round_ = true;
        return found;
      }
      if (!widened_this_round_) return std::string::npos;
      gap_ += ' ';
      search_end_ = line_.size();
      widened_this_round_ = false;
    }
  }

 private:
  std::string& line_;
  std::string gap_ = " ";
  std::size_t search_end_;
  bool widened_this_round_ = false;
};

// The width of a line from the remembered widths of its words and spaces, exact only up to `limit`. Close
// enough to say where the line will end, never trusted for the result.
double EstimatedWidth(std::string_view line, double space_advance, int limit, TTextSurface& surface) {
  double width = 0;
  std::size_t pos = 0;
  while (pos < line.size()) {
    const std::size_t end = std::min(line.find(' ', pos), line.size());
    if (end > pos) width += static_cast<double>(surface.TextWidthUpTo(line.substr(pos, end - pos), limit));
    if (end < line.size()) width += space_advance;
    pos = end + 1;
  }
  return width;
}

}  // namespace

// Measuring a whole line costs as much as printing it, so the widening steps are counted from the widths
// of the words and spaces, and only the lines around the estimated end are measured: the result is the
// first line of the sequence that is wider than the line width less one space (or the last one when no gap
// is left), found by walking back while the previous line is still too wide, then on while the line fits.
// Usually that is two measurements, the last of them of the line that is printed.
std::string JustifyLine(std::string line, int line_width, TTextSurface& surface) {
  const std::string_view trimmed = TrimText(line);
  const std::size_t lead = static_cast<std::size_t>(trimmed.data() - line.data());
  const std::size_t length = trimmed.size();
  line.erase(lead + length);
  line.erase(0, lead);
  const int space_width = surface.TextWidth(" ");
  // Spaces without width would never fill the line.
  if (space_width <= 0) return line;
  const int limit = line_width - space_width;

  // Short enough for the canvas surface to remember its width.
  constexpr int kSpacesMeasured = 32;
  const double space_advance = surface.TextWidth(std::string(kSpacesMeasured, ' ')) / double{kSpacesMeasured};
  GapWidener widener(line);
  std::vector<std::size_t> inserted;
  for (double estimate = EstimatedWidth(line, space_advance, limit, surface); estimate <= limit;
       estimate += space_advance) {
    const std::size_t at = widener.Next();
    if (at == std::string::npos) return line;
    inserted.push_back(at);
  }
  bool known_too_wide = false;
  while (!inserted.empty()) {
    line.erase(inserted.back(), 1);
    if (surface.TextWidthUpTo(line, limit) <= limit) {
      line.insert(inserted.back(), 1, ' ');
      break;
    }
    inserted.pop_back();
    known_too_wide = true;
  }
  if (known_too_wide) return line;
  while (surface.TextWidthUpTo(line, limit) <= limit) {
    if (widener.Next() == std::string::npos) return line;
  }
  return line;
}

// The line is built in place: a word is appended with its space and taken back when it does not fit.
void FillParagraphLines(std::string_view paragraph, TTextLayout layout, int line_width, TTextSurface& surface,
                        const std::function<void(std::string_view line)>& place) {
  std::string current;
  std::int64_t width = 0;
  const auto finish = [&](bool last) {
    if (layout == TTextLayout::Justified && !last)
      current = JustifyLine(std::move(current), line_width, surface);
    place(current);
    current.clear();
  };
  ParagraphWords words(paragraph);
  while (const std::optional<std::string_view> word = words.Next()) {
    const std::size_t line_end = current.size();
    current.append(1, ' ').append(*word);
    const std::string_view spaced = std::string_view(current).substr(line_end);
    const std::int64_t added = surface.TextWidthUpTo(spaced, line_width - width);
    if (width + added <= line_width) {
      width += added;
      continue;
    }
    current.resize(line_end);
    finish(false);
    current.append(*word).append(1, ' ');
    width = surface.TextWidthUpTo(current, line_width);
    current.pop_back();
  }
  finish(true);
}

TTextFlow::TTextFlow(TTextSurface& surface, TTextPageGeometry geometry, TTextLayout layout)
    : surface_(surface), geometry_(geometry), layout_(layout) {}

void TTextFlow::AddParagraph(std::string_view paragraph) {
  if (layout_ == TTextLayout::AsIs) {
    AddAsIs(paragraph);
    return;
  }
  FillParagraphLines(paragraph, layout_, geometry_.LineWidth, surface_,
                     [this](std::string_view line) { PlaceLine(line); });
}

// The page breaks as soon as the next line would not fit, so a document whose last line fills a page
// ends with an empty page.
void TTextFlow::AddAsIs(std::string_view paragraph) {
  if (!paragraph.empty()) surface_.TextOut(geometry_.Left, geometry_.Top + offset_, paragraph);
  offset_ += geometry_.LineHeight;
  if (static_cast<std::int64_t>(geometry_.Top) + offset_ + geometry_.LineHeight >= geometry_.BottomLimit) {
    surface_.NewPage();
    offset_ = 0;
  }
}

// A line goes to the next page when it would reach past the bottom limit; the first line of a page is
// always placed, so a page smaller than one line still makes progress.
void TTextFlow::PlaceLine(std::string_view line) {
  if (!page_empty_) {
    const std::int64_t next = static_cast<std::int64_t>(offset_) + geometry_.LineHeight;
    if (geometry_.Top + next + geometry_.LineHeight > geometry_.BottomLimit) {
      surface_.NewPage();
      offset_ = 0;
    } else {
      offset_ = static_cast<int>(next);
    }
  }
  page_empty_ = false;
  const std::string_view text = TrimText(line);
  if (!text.empty()) surface_.TextOut(LineX(text), geometry_.Top + offset_, text);
}

int TTextFlow::LineX(std::string_view text) {
  switch (layout_) {
    case TTextLayout::Centred: {
      const double free = static_cast<double>(geometry_.LineWidth) - surface_.TextWidth(text);
      return geometry_.Left + static_cast<int>(std::nearbyint(free * 0.5));
    }
    case TTextLayout::Right:
      return geometry_.Left + geometry_.LineWidth - surface_.TextWidth(text);
    default:
      return geometry_.Left;
  }
}

}  // namespace korvalen::render
