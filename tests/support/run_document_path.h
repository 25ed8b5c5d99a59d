#pragma once

#include <filesystem>
#include <utility>

#include "jobs/document_paths.h"

namespace korvalen::test {

// Runs a document path as the program's dispatch does: the job file resolved once from the session's
// download state (decrypted in memory for an encrypted job), then printed with the session's print target.
template <typename Print>
void RunPath(jobs::PrintSession& session, const std::filesystem::path& path, int copies, Print print) {
  jobs::RunDocumentPath(
      session,
      [&](const jobs::PrintTarget& target, jobs::JobFile& file, int count) { print(target, file, count); },
      path, copies);
}

}  // namespace korvalen::test
