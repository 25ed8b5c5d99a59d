#pragma once

#include <filesystem>

namespace korvalen::render {

// The folder where the suite and its bridge put their temporary files (the suite's "lu…tmp"), made in the
// run's working folder and removed with this object: a suite that is killed leaves them where the sweep of
// its run removes them, never in the temporary folder that other programs share.
class OfficeTempFolder {
 public:
  // Throws std::runtime_error when the folder cannot be made.
  explicit OfficeTempFolder(const std::filesystem::path& parent);
  ~OfficeTempFolder();
  OfficeTempFolder(const OfficeTempFolder&) = delete;
  OfficeTempFolder& operator=(const OfficeTempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace korvalen::render
