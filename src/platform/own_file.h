#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace korvalen::platform {

// A file of this user's, made anew for writing: a file of the same name is replaced, a link in its place is
// refused rather than followed, and only this user may read the file. Closed when it goes.
class OwnFile {
 public:
  // Throws std::runtime_error with the system's reason when the file cannot be made.
  explicit OwnFile(const std::filesystem::path& file);
  ~OwnFile();
  OwnFile(const OwnFile&) = delete;
  OwnFile& operator=(const OwnFile&) = delete;

  // Writes all of `bytes`; throws std::runtime_error with the system's reason.
  void Write(std::string_view bytes);

 private:
  std::intptr_t handle_;  // the system's descriptor or handle
};

}  // namespace korvalen::platform
