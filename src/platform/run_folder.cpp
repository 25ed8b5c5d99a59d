#include "platform/run_folder.h"

#include <stdexcept>

namespace korvalen::platform {

void RunFolder::Keep(const std::filesystem::path& file) {
  kept_.insert(file.lexically_normal());
}

std::size_t RunFolder::Journal(std::string_view undo) {
  if (undo.find('\n') != std::string_view::npos || undo.empty())
    throw std::invalid_argument("A journal entry must be one line of text");
  const std::size_t entry = next_entry_++;
  journal_.emplace(entry, std::string(undo));
  try {
    WriteJournal();
  } catch (...) {
    journal_.erase(entry);
    throw;
  }
  return entry;
}

void RunFolder::Undone(std::size_t entry) {
  journal_.erase(entry);
  try {
    WriteJournal();
  } catch (const std::exception&) {
    // The entry stays on disk: the next start puts the setting back once more, which changes nothing.
  }
}

}  // namespace korvalen::platform
