/*
 * Decides whether a host is a dotted IPv4 address by cutting off three parts at their dots and
 * testing each part, then the rest, as an octet.
 */
#include "net/ip_address.h"

#include <algorithm>

namespace korvalen::net {
namespace {

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool IsOctet(std::string_view part) {
  part = TrimBlanks(part);
  // The empty test is needed because all_of is true for an empty range.
  if (part.empty() || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  // Leading zeros are allowed ("01"), so only the value decides; stop counting before it can overflow.
  unsigned value = 0;
  for (char c : part) {
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 255) return false;
  }
  return true;
}

}  // namespace

bool IsIPAddress(std::string_view text) {
  for (int dot = 0; dot < 3; ++dot) {
    const size_t at = text.find('.');
    if (at == std::string_view::npos || !IsOctet(text.substr(0, at))) return false;
    text.remove_prefix(at + 1);
  }
  // For "1.2.3.4.5" the rest is "4.5", whose dot is no digit, so it is refused.
  return IsOctet(text);
}

}  // namespace korvalen::net
