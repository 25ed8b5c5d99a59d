#include "common/url_escape.h"

namespace korvalen {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool KeptUnescaped(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '!':
    case '$':
    case '\'':
    case '(':
    case ')':
    case '*':
    case ',':
    case '-':
    case '.':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c != '%') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 2 >= text.size()) break;  // "%" in the last or second-to-last place drops the rest
    char a = text[i + 1];
    char b = text[i + 2];
    if (a == '\r' || a == '\n') {
      bool pair = (a == '\r' && b == '\n') || (a == '\n' && b == '\r');
      i += pair ? 3 : 2;
      continue;
    }
    int high = HexValue(a);
    int low = HexValue(b);
    if (high >= 0 && low >= 0) {
      out.push_back(static_cast<char>(high << 4 | low));
      i += 3;
    } else {
      out.push_back('%');
      ++i;
    }
  }
  return out;
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (KeptUnescaped(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace korvalen
