#pragma once

#include <string_view>

#include "jobs/document_paths.h"
#include "jobs/print_session.h"

namespace korvalen::jobs {

inline constexpr std::string_view kSingleFilePrefix = "qvbPF:";
inline constexpr std::string_view kFileGroupPrefix = "qvbPFG:";

// Content "qvbPF:<name>|<bytes>": saves the file in the private temporary folder under its cleaned name,
// prints it by its extension with the copies its name asks for, and deletes it unless it is to be kept.
void PrintSingleFile(RunContext& run, const JobCarryOver& carried, const DocumentPaths& paths,
                     std::string_view content);

// Tells the document paths the name of the file of a content "qvbPF:<name>|<bytes>"; nothing for others.
void PrepareSingleFile(const DocumentPaths& paths, std::string_view content);

// Content "qvbPFG:<ZIP archive>": unpacks the package into the private temporary folder and prints its files
// in the user's collation order, each on the printer its name asks for; an unknown printer stops the rest.
// The files in the package's folders are not printed: an error box names each folder that holds any.
void PrintFileGroup(RunContext& run, const JobCarryOver& carried, const DocumentPaths& paths,
                    std::string_view content);

}  // namespace korvalen::jobs
