#pragma once

#include <map>
#include <string>

#include "support/job_container.h"
#include "support/process.h"

namespace korvalen::test {

// Runs the real program on a korvalenvi: link to a local job server whose one answer is `container`, as a
// browser would start it; `input` answers the program's questions on the console.
ProcessResult RunProgramOnJob(const std::string& container, const std::map<std::string, std::string>& env,
                              const std::string& input = "");

}  // namespace korvalen::test
