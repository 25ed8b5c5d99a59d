#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"

namespace korvalen::test {

// A group container as the job server sends it: for each job its content, then its printer record.
std::string JobGroupContainer(const std::vector<std::pair<std::string, std::string>>& jobs);

// The printer record of an installed printer: kind 1, then the fields ("office-600", "office-600|0|Letter").
std::string InstalledPrinter(const std::string& fields);

// Runs the real program on a korvalenvi: link to a local job server whose one answer is `container`, as a
// browser would start it; `input` answers the program's questions on the console.
ProcessResult RunProgramOnJob(const std::string& container, const std::map<std::string, std::string>& env,
                              const std::string& input = "");

}  // namespace korvalen::test
