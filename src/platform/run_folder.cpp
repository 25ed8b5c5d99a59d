/*
 * Keeps the files that are to outlive a run and the numbered undo entries of its journal, and
 * splits a journal's text back into entries.
 */
#include "platform/run_folder.h"

#include <algorithm>
#include <stdexcept>

#include "platform/run_journal.h"

namespace korvalen::platform {

void RunFolder::Keep(const std::filesystem::path& file) {
  kept_.insert(file.lexically_normal());
}

std::size_t RunFolder::Journal(std::string_view undo) {
  // JournalLines would read an entry with a line break back as two, and drop an empty one.
  if (undo.find('\n') != std::string_view::npos || undo.empty())
    throw std::invalid_argument("A journal entry must be one line of text");
  const std::size_t entry = next_entry_++;
  journal_.emplace(entry, std::string(undo));
  try {
    WriteJournal();
  } catch (...) {
    // The caller will not make its change after the throw, so a later write must not record it.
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

std::vector<std::string> JournalLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    // "a\n\nb" gives "a" and "b"; a last line without a line break still counts.
    if (end > start) lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace korvalen::platform
