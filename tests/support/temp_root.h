#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace korvalen::test {

// A fresh folder that the system's temporary folder names while the object lives ($TMPDIR on Linux, TMP and
// TEMP on Windows), removed with everything in it at the end.
class TempRoot {
 public:
  TempRoot();
  const std::filesystem::path& path() const { return dir_.path(); }
  std::filesystem::path operator/(const std::string& name) const { return dir_.path() / name; }

 private:
  TempDir dir_;
  ScopedEnv env_;
};

// The name of this user's private folder in the temporary folder: "korvalen-" with the user's number, or
// on Windows the text of the user's SID.
std::string PrivateFolderName();
// Whether `folder` is a folder of this user's that no other user may open.
bool IsOwnFolder(const std::filesystem::path& folder);
// The files that a live run keeps in its folder besides the ones it works with.
std::vector<std::string> RunFolderMarks();
// Marks a file read-only, as a program that unpacked a job may leave it.
void MakeReadOnly(const std::filesystem::path& file);

// Folders that must not pass for a private one. Each makes `folder`: one of this user's that everyone may
// read; one of another user's that only this user may open, when the system lets this user make it (false
// when not); a link to `target`, when the system can make one (false when not), which RemoveLink takes away
// without touching what it points at.
void MakeFolderOthersMayRead(const std::filesystem::path& folder);
bool MakeFolderOfAnotherOwner(const std::filesystem::path& folder);
bool MakeFolderLink(const std::filesystem::path& folder, const std::filesystem::path& target);
void RemoveLink(const std::filesystem::path& link);

// The system's own count of milliseconds since it started, cut to 32 bits.
uint32_t SystemTickCount();

}  // namespace korvalen::test
