#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace korvalen::test {

// What the tests of the files the program makes for itself look at, each system's own way.

// Whether only this user may open `path`, where the file itself says so (its mode on Linux); nothing where
// a file takes the access list of its folder (Windows).
std::optional<bool> ClosedToOthers(const std::filesystem::path& path);
// Makes `link` a link to the file `target`, when the system makes one that a program can tell from a file;
// false when not.
bool MakeFileLink(const std::filesystem::path& link, const std::filesystem::path& target);
// Things in `folder` that are no regular files and whose opening could wait for a writer (a FIFO), where
// the system has them.
std::vector<std::filesystem::path> MakeWaitingNonFiles(const std::filesystem::path& folder);

}  // namespace korvalen::test
