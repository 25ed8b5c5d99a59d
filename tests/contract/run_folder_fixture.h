#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_root.h"

namespace korvalen::platform {

// The private folder of the runs in a temporary folder of the test's own; one fixture for the contract and
// the tests of one system's extras.
class RunFolderTest : public testing::Test {
 protected:
  std::filesystem::path Private() const { return temp_ / test::PrivateFolderName(); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Private()))
      names.push_back(entry.path().lexically_relative(Private()).generic_string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A live run's folder called `name` with the marks it keeps, as Entries() lists them.
  static std::vector<std::string> LiveFolder(const std::string& name) {
    std::vector<std::string> names{name};
    for (const std::string& mark : test::RunFolderMarks()) names.push_back(name + "/" + mark);
    return names;
  }

  test::TempRoot temp_;
};

}  // namespace korvalen::platform
