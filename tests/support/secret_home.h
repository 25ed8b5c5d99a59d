#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace korvalen::test {

// Where a test's secret store keeps its secrets while the object lives: on Linux a key file in a fresh
// folder, with no session bus to find a keyring on; on Windows the user's profile (DPAPI), where the key
// file is unused.
class SecretHome {
 public:
  SecretHome();
  std::filesystem::path KeyFile() const { return dir_ / "korvalen.key"; }

 private:
  TempDir dir_;
  ScopedEnv env_;
};

// What a protected stored text starts with; the first is the one that sealing gives here.
std::vector<std::string> ProtectedMarkers();
// Where a changed byte of the sealed bytes is always noticed, in thousandths of their length.
std::vector<std::size_t> NoticedDamagePerMille();

}  // namespace korvalen::test
