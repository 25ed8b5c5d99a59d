#include "support/own_files.h"

namespace korvalen::test {

// The program's files take the access list of the user's own folders.
std::optional<bool> ClosedToOthers(const std::filesystem::path&) {
  return std::nullopt;
}

// Wine opens what a link of the Unix file system points at even when asked for the link itself, so no
// program could tell such a link from its file there; and a symbolic link of Windows' own needs a
// privilege that a test cannot count on.
bool MakeFileLink(const std::filesystem::path&, const std::filesystem::path&) {
  return false;
}

std::vector<std::filesystem::path> MakeWaitingNonFiles(const std::filesystem::path&) {
  return {};
}

}  // namespace korvalen::test
