/*
 * Takes over a destination array by move, and turns destination options and the last libcups
 * failure into plain strings.
 */
#include "printer/cups/cups_resources.h"

namespace korvalen::printer {

CupsDestArray& CupsDestArray::operator=(CupsDestArray&& other) noexcept {
  if (this != &other) {
    cupsFreeDests(count_, dests_);
    // Emptying the source leaves its destructor nothing to free, so the array keeps one owner.
    count_ = std::exchange(other.count_, 0);
    dests_ = std::exchange(other.dests_, nullptr);
  }
  return *this;
}

std::string DestOption(const cups_dest_t* dest, const char* name) {
  if (dest == nullptr) return {};
  const char* value = cupsGetOption(name, dest->num_options, dest->options);
  return value ? value : "";
}

std::string LastCupsError() {
  const char* text = cupsLastErrorString();
  return text && *text ? text : ippErrorString(cupsLastError());
}

}  // namespace korvalen::printer
