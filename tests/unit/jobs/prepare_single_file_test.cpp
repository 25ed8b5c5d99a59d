#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jobs/job_package.h"

namespace korvalen::jobs {
namespace {

TEST(PrepareSingleFile, TellsThePathsTheCleanedNameOfASingleFile) {
  const struct {
    const char* content;
    std::vector<std::string> told;
  } cases[] = {
      {"qvbPF:report.wpdf|%PDF-1.7", {"report.wpdf"}},
      {"qvbPF:PFC=3report.wpdf|%PDF-1.7", {"report.wpdf"}},
      {"qvbPF:a/b.wpdf|", {"a_b.wpdf"}},
      {"qvbPF:PFC=x.wpdf|unreadable copies", {}},
      {"qvbPF:no bar at all", {}},
      {"qvbPFG:PK\x03\x04", {}},
      {"raw printer commands", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> told;
    DocumentPaths paths = UnavailableDocumentPaths();
    paths.prepare = [&](const std::filesystem::path& name) { told.push_back(name.string()); };
    PrepareSingleFile(paths, c.content);
    EXPECT_EQ(told, c.told) << c.content;
  }
}

}  // namespace
}  // namespace korvalen::jobs
