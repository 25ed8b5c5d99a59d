#pragma once

#include <atomic>
#include <chrono>
#include <string>

namespace korvalen::test {

// Reads `fd` until its data ends: end of file (a pipe or socket whose writers have all closed it), or EIO
// (a pty controller whose terminal end nobody holds open any more). `deadline` and `stop` only guard
// against a writer that never finishes; what came until then is returned.
std::string ReadToEnd(int fd, std::chrono::steady_clock::time_point deadline,
                      const std::atomic<bool>* stop = nullptr);

}  // namespace korvalen::test
