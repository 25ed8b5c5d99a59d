#pragma once

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/windows/windows_wide_text.h"

namespace korvalen::test {

// The body of a probe's wmain: `run` takes the arguments as UTF-8 words and gives the exit code; an error
// it throws prints its message on standard error and ends the probe with 1.
template <typename Run>
int RunProbe(int argc, wchar_t** argv, Run run) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) words.push_back(platform::Narrow(argv[i]));
  try {
    return run(words);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}

}  // namespace korvalen::test
