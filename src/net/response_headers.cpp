/*
 * Collects the header lines of one response within a byte budget. Add strips the line break, tells
 * status line, folded continuation and ordinary header apart, and asks Keep for room before it
 * stores anything; cookie values are stored a second time in a list of their own. A status line
 * resets budget and lists through Clear.
 */
#include "net/response_headers.h"

#include <algorithm>
#include <cctype>

namespace korvalen::net {
namespace {

// Each kept line costs its bytes plus its bookkeeping, so that a flood of empty-valued headers is bounded
// too.
constexpr std::size_t kLineOverhead = 64;

std::string_view WithoutLineBreak(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

std::string_view TrimLeadingBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// The colon must sit exactly where the name ends, so "Set-Cookie2:" does not match and the
// comparison stays inside the line.
bool NameIs(std::string_view line, std::string_view name) {
  const size_t colon = line.find(':');
  if (colon != name.size()) return false;
  return std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

void ResponseHeaders::Clear() {
  lines_.clear();
  cookies_.clear();
  kept_ = 0;
  lines_not_kept_ = 0;
  previous_dropped_ = false;
  response_started_ = false;
}

bool ResponseHeaders::Keep(std::size_t size) {
  // The min keeps the unsigned subtraction from wrapping. With a limit of 100 and 64 kept, 36
  // remain, and even a line of size 0 is refused.
  if (size + kLineOverhead > keep_limit_ - std::min(keep_limit_, kept_)) {
    ++lines_not_kept_;
    return false;
  }
  kept_ += size + kLineOverhead;
  return true;
}

void ResponseHeaders::Add(std::string_view raw_line) {
  const std::string_view line = WithoutLineBreak(raw_line);
  if (line.empty()) return;  // the end of a header block
  if (line.starts_with("HTTP/")) {
    Clear();
    response_started_ = true;
    return;
  }
  // An obsolete folded line continues the header before it.
  if (line.front() == ' ' || line.front() == '\t') {
    const std::string_view more = TrimLeadingBlanks(line);
    // A continuation of a dropped header must go too, or it would be glued to an earlier,
    // unrelated line. The extra byte is the joining blank.
    if (previous_dropped_ || lines_.empty() || !Keep(more.size() + 1)) return;
    lines_.back().append(" ").append(more);
    if (NameIs(lines_.back(), "Set-Cookie") && !cookies_.empty()) cookies_.back().append(" ").append(more);
    return;
  }
  const bool cookie = NameIs(line, "Set-Cookie");
  const std::string_view value =
      cookie ? TrimLeadingBlanks(line.substr(line.find(':') + 1)) : std::string_view();
  // A cookie pays for both copies: "Set-Cookie: a=b" takes 15 + 3 + 64 = 82 bytes.
  previous_dropped_ = !Keep(line.size() + value.size());
  if (previous_dropped_) return;
  lines_.emplace_back(line);
  if (cookie) cookies_.emplace_back(value);
}

}  // namespace korvalen::net
