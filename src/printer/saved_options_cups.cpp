#include <cstdlib>
#include <fstream>
#include <string>

#include "printer/cups_resources.h"
#include "printer/saved_options.h"

namespace korvalen::printer {

namespace {

CupsDestArray UserDestinations() {
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  return CupsDestArray(count, dests);
}

// libcups marks the scheduler's default as the user's when the user has chosen none, and writing the options
// back would then pin that choice into the user's file. Whether the user chose one is only in the file.
bool UserChoseDefault() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return false;
  std::ifstream file(std::string(home) + "/.cups/lpoptions");
  std::string line;
  while (std::getline(file, line)) {
    if (line.size() > 8 && (line.compare(0, 8, "Default ") == 0 || line.compare(0, 8, "default ") == 0))
      return true;
  }
  return false;
}

}  // namespace

bool SaveDestOptions(const std::string& queue, const OptionList& set,
                     const std::vector<std::string>& remove) {
  CupsDestArray dests = UserDestinations();
  cups_dest_t* dest = dests.Find(queue);
  if (dest == nullptr) return false;
  if (!UserChoseDefault()) {
    for (int i = 0; i < dests.count(); ++i) dests[i].is_default = 0;
  }
  for (const auto& name : remove)
    dest->num_options = cupsRemoveOption(name.c_str(), dest->num_options, &dest->options);
  for (const auto& [name, value] : set) {
    dest->num_options = cupsAddOption(name.c_str(), value.c_str(), dest->num_options, &dest->options);
  }
  return cupsSetDests2(CUPS_HTTP_DEFAULT, dests.count(), dests.get()) == 0;
}

bool SetUserDefaultDestination(const std::string& queue) {
  CupsDestArray dests = UserDestinations();
  cups_dest_t* dest = dests.Find(queue);
  if (dest == nullptr) return false;
  for (int i = 0; i < dests.count(); ++i) dests[i].is_default = 0;
  dest->is_default = 1;
  return cupsSetDests2(CUPS_HTTP_DEFAULT, dests.count(), dests.get()) == 0;
}

}  // namespace korvalen::printer
