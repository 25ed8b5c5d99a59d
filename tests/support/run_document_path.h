#pragma once

#include <filesystem>
#include <utility>

#include "jobs/document_paths.h"

namespace korvalen::test {

// Runs a document path as the program's dispatch does: the job file resolved once from the download state
// that the jobs carry over (decrypted in memory for an encrypted job), then printed with the run's print
// target.
template <typename Print>
void RunPath(jobs::RunContext& run, const jobs::JobCarryOver& carried, const std::filesystem::path& path,
             int copies, Print print) {
  jobs::RunDocumentPath(
      run, carried,
      [&](const jobs::PrintTarget& target, jobs::JobFile& file, int count) { print(target, file, count); },
      path, copies);
}

}  // namespace korvalen::test
