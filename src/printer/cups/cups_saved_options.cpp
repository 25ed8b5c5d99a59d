/*
 * Reads and changes the user's saved printer options by two separate routes. Questions about what
 * the user stored are answered from the lpoptions file itself, parsed afresh on each call. Changes
 * go through libcups: the full destination list is fetched, edited in memory and written back
 * whole. Nothing is cached between calls, so each change starts from the list as it stands then.
 */
#include "printer/cups/cups_saved_options.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "printer/cups/cups_resources.h"

namespace korvalen::printer {

namespace {

CupsDestArray UserDestinations() {
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  return CupsDestArray(count, dests);
}

// libcups merges the user's file with what the scheduler says and marks the scheduler's default as the
// user's when the user has chosen none, so what the user stored is only in the file. Its lines are
// "Dest name options" or "Default name options", the keyword in any letter case.
struct StoredLine {
  bool is_default = false;
  std::string queue;
  std::string options;
};

// Without HOME or a readable file the result is empty, which callers take as nothing stored. The
// line "Default lab copies=2" gives is_default true, queue "lab" and options " copies=2".
std::vector<StoredLine> UserFileLines() {
  std::vector<StoredLine> lines;
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return lines;
  std::ifstream file(std::string(home) + "/.cups/lpoptions");
  std::string line;
  while (std::getline(file, line)) {
    const size_t keyword_end = line.find(' ');
    if (keyword_end == std::string::npos) continue;
    const std::string keyword = line.substr(0, keyword_end);
    const bool is_default = strcasecmp(keyword.c_str(), "Default") == 0;
    if (!is_default && strcasecmp(keyword.c_str(), "Dest") != 0) continue;
    const size_t name_start = line.find_first_not_of(' ', keyword_end);
    if (name_start == std::string::npos) continue;
    // With no options after the name, find returns npos; the clamp to the line's size makes the
    // last substr empty instead of throwing.
    const size_t name_end = std::min(line.find(' ', name_start), line.size());
    lines.push_back({is_default, line.substr(name_start, name_end - name_start), line.substr(name_end)});
  }
  return lines;
}

// Writing the destinations back would pin the scheduler's default into the user's file.
void DropBorrowedDefault(const CupsDestArray& dests) {
  // This reads the file, so it has to run before cupsSetDests2 rewrites it.
  if (UserChoseDefaultDestination()) return;
  for (int i = 0; i < dests.count(); ++i) dests[i].is_default = 0;
}

}  // namespace

bool UserSavedAnyOf(const std::string& queue, const std::vector<std::string>& names) {
  for (const StoredLine& line : UserFileLines()) {
    // The whole name field is compared, so a line for "lab/draft" does not count for "lab".
    if (strcasecmp(line.queue.c_str(), queue.c_str()) != 0) continue;
    CupsOptions options;
    options.Parse(line.options);
    for (const auto& name : names) {
      if (options.Holds(name)) return true;
    }
  }
  return false;
}

bool UserChoseDefaultDestination() {
  for (const StoredLine& line : UserFileLines()) {
    if (line.is_default) return true;
  }
  return false;
}

bool SaveDestOptions(const std::string& queue, const OptionList& set,
                     const std::vector<std::string>& remove) {
  CupsDestArray dests = UserDestinations();
  cups_dest_t* dest = dests.Find(queue);
  if (dest == nullptr) return false;
  DropBorrowedDefault(dests);
  // Removals come first, so a name present in both lists ends up with its value from `set`. Both
  // libcups calls return the new option count, which must be stored back for the array to stay
  // consistent.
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
  // Every flag is cleared before one is set, so the list never goes out with two defaults.
  for (int i = 0; i < dests.count(); ++i) dests[i].is_default = 0;
  dest->is_default = 1;
  return cupsSetDests2(CUPS_HTTP_DEFAULT, dests.count(), dests.get()) == 0;
}

bool ForgetUserDefaultDestination() {
  CupsDestArray dests = UserDestinations();
  for (int i = 0; i < dests.count(); ++i) dests[i].is_default = 0;
  return cupsSetDests2(CUPS_HTTP_DEFAULT, dests.count(), dests.get()) == 0;
}

}  // namespace korvalen::printer
