#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/linux/linux_unique_fd.h"
#include "render/office/libreoffice/libreoffice_profile.h"
#include "render/office/libreoffice/libreoffice_temp_folder.h"

namespace korvalen::platform {
class RunFolder;
}  // namespace korvalen::platform

namespace korvalen::render {

// Where the office suite and its bridge are, and how long they may take.
struct OfficeSetup {
  std::filesystem::path office;  // the suite's start program (oosplash), run directly
  std::filesystem::path python;  // an interpreter with the UNO module
  std::filesystem::path bridge;  // korvalen-office-bridge.py (libreoffice_bridge.py)
  std::chrono::milliseconds start_timeout{std::chrono::seconds(120)};
  std::chrono::milliseconds document_timeout{std::chrono::seconds(300)};
  // The run's working folder, where the suite's throw-away profile, its temporary files and the exported
  // documents go; the process groups of the suite and its bridge stand in its journal while they run. A run
  // that is killed then leaves nothing running or lying about that the next start does not end and sweep.
  // None: the private temp folder, and nothing is journaled.
  platform::RunFolder* run_folder = nullptr;
};

// The installed layout: "<program folder>/libreoffice/oosplash" (a link the build makes to the suite's
// program folder) and "<program folder>/korvalen-office-bridge.py".
OfficeSetup ProgramOfficeSetup();

enum class OfficeKind { kWord, kExcel };

// One LibreOffice process with a throw-away profile (OfficeProfile) and the bridge that drives it over UNO,
// started on first use and shared by every office file of the run. Both are ended (their process groups
// killed) when this object goes, and at once when they do not answer in time.
class OfficeProcess {
 public:
  explicit OfficeProcess(OfficeSetup setup) : setup_(std::move(setup)) {}

  // The folder of setup.run_folder, or the private temp folder.
  std::filesystem::path WorkFolder() const;
  ~OfficeProcess();
  OfficeProcess(const OfficeProcess&) = delete;
  OfficeProcess& operator=(const OfficeProcess&) = delete;

  // Opens `document` (with `password` when given), exports all its pages to `pdf` and closes it again.
  // Throws EOleException with the suite's message when it refuses the document, EOfficeUnavailable when
  // it cannot be started or does not answer in time. `waiting` is told a few times a second while the suite
  // starts and converts; what it throws (the user's cancel) ends the suite and comes through.
  void ExportPdf(OfficeKind kind, const std::filesystem::path& document,
                 const std::optional<std::string>& password, const std::filesystem::path& pdf,
                 const std::function<void()>& waiting = {});

 private:
  void Start();
  void StartWithProfile(bool& from_template);
  void Stop();
  // Records the process group of `child` in the run's journal; throws EOfficeUnavailable when it cannot.
  void Journal(const platform::ChildProcess& child);
  // Ends the suite and its bridge, letting the suite finish writing its profile when that is to be kept.
  void Quit();
  std::string Exchange(const std::string& request, std::chrono::milliseconds timeout);
  std::string ReadLine(std::chrono::milliseconds timeout);

  OfficeSetup setup_;
  // The caller's, for the length of one export.
  const std::function<void()>* waiting_ = nullptr;
  std::optional<OfficeProfile> profile_;
  std::optional<OfficeTempFolder> temp_;
  platform::ChildProcess office_;
  platform::ChildProcess bridge_;
  std::vector<std::size_t> journaled_;  // the journal's entries of the suite's and the bridge's groups
  platform::UniqueFd to_bridge_;
  platform::UniqueFd from_bridge_;
  std::string pending_;  // bytes read after the last complete line
};

}  // namespace korvalen::render
