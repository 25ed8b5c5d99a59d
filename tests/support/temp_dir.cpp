/*
 * Makes a scratch folder with a random name that lives as long as its object, and reads and writes
 * whole files as bytes. Failures throw, except in the destructor, which ignores them.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace korvalen::test {

TempDir::TempDir() {
  // Making the folder fails when the name exists, link or not, so a name taken by anyone else is skipped.
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = base / ("korvalen-test-" + std::to_string(random()));
    std::error_code error;
    // True only when this call made the folder. A taken name gives false, and other failures land
    // in `error` instead of throwing, so both lead to the next try.
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = std::move(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot make a test folder in " + base.string());
}

TempDir::~TempDir() {
  // Takes the failure of remove_all, which would otherwise throw out of a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::filesystem::path& path) {
  // Binary, so that Windows leaves line ends as they are in the file.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace korvalen::test
