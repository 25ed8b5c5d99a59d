#pragma once

// What every fuzz target shares: the invariant check that turns a broken promise into a libFuzzer finding,
// and a private scratch folder for the parsers that write files.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace korvalen::fuzz {

// A broken invariant is a finding: libFuzzer saves the input when the process aborts.
inline void Require(bool holds, const char* invariant) {
  if (holds) return;
  std::fprintf(stderr, "fuzz invariant broken: %s\n", invariant);
  std::abort();
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A folder under TMPDIR made for one fuzzing process and removed with everything in it at its end.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvalen-fuzz-XXXXXX").string();
    Require(::mkdtemp(pattern.data()) != nullptr, "a scratch folder can be made");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Whether `path` lies inside `folder` once both are made absolute and normal (no "..", no ".").
inline bool LiesInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const std::filesystem::path normal = path.lexically_normal();
  const std::filesystem::path relative = normal.lexically_relative(folder.lexically_normal());
  return !relative.empty() && *relative.begin() != ".." && relative.is_relative();
}

}  // namespace korvalen::fuzz
