#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvalen::test {

// Libraries of the system for the tests of run-time loading, each system's own.

// Paths that are not absolute, which a library is never loaded by.
std::vector<std::string> PathsNotAbsolute();
// Names with a folder in them, which a library of the system is never asked for by.
std::vector<std::string> NamesNotBare();

// A library of the system by its bare name, with a function of it that takes nothing and returns this
// process's number (ThisProcessId()).
struct SystemLibrary {
  std::string name;
  std::string process_id_symbol;
};
SystemLibrary LibraryOfTheSystem();
int ThisProcessId();

// A library file in the system's folders, with one of its symbols.
struct LibraryFile {
  std::filesystem::path file;
  std::string symbol;
};
LibraryFile LibraryFileOfTheSystem();

// The file name a library called `stem` has on this system ("libstem.so", "stem.dll").
std::string LibraryFileName(const std::string& stem);
// What the loader says when it finds no library `missing` (a path, or a bare name in the system's folders).
std::string MissingLibraryText(const std::filesystem::path& missing);

// Two libraries of the system that the test program does not load itself (the first to keep in memory, the
// second to unload), and whether one is loaded.
std::vector<std::string> LibrariesNotLoaded();
bool IsLoaded(const std::string& name);

}  // namespace korvalen::test
