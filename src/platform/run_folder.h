#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace korvalen::platform {

// The working folder of one run: "run-XXXXXX", made unique inside the private temporary folder, so that
// runs started at the same moment (two clicks, two web pages) never share a job file. The folder is locked
// for as long as the run lives and carries a journal of the changes the run made to the computer's settings,
// so that the next start can tell a run that was killed from one that is still working and put its changes
// right. When the run ends, everything in the folder goes except the files it was asked to keep.
class RunFolder {
 public:
  // Throws std::runtime_error when the folder cannot be made or is not this user's own.
  RunFolder();
  ~RunFolder();
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  // A file inside the folder that must outlive the run.
  void Keep(const std::filesystem::path& file);

  // Records how to undo a change of the computer's settings; called before the change is made. The entry is
  // one line of text for the undo routine given to SweepEndedRuns. Returns its number for Undone. Throws
  // std::runtime_error when the journal cannot be written, so that no change is made unrecorded.
  std::size_t Journal(std::string_view undo);
  // The change of that entry has been put right.
  void Undone(std::size_t entry);

 private:
  void WriteJournal() const;
  void RemoveAllBut(const std::filesystem::path& folder) const;

  // What holds the lock that tells other runs this one is alive; each platform's own.
  struct Lock;

  std::filesystem::path path_;
  std::unique_ptr<Lock> lock_;
  std::set<std::filesystem::path> kept_;
  std::map<std::size_t, std::string> journal_;
  std::size_t next_entry_ = 0;
};

// Removes the working folders of runs that ended without removing them (a run that was killed), after
// the process groups their journals record are ended (platform/linux/linux_process_group_journal.h) and
// `undo` has put right each other change they record. A folder whose changes could not all be put right
// (`undo` returned false or threw) stays for the next start. Folders of live runs, folders of other users
// and links are never touched; nothing happens when the private temporary folder does not exist yet.
void SweepEndedRuns(const std::function<bool(const std::string& undo)>& undo);

}  // namespace korvalen::platform
