#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace korvalen::test {

// Asks `condition` again and again until it holds. When it still does not after `timeout`, throws, which
// fails the test with "waited <ms> ms for <what>" (and `details`, asked for only then, e.g. the end of a
// server's log), so that a wait that gives up is never mistaken for a later, misleading failure.
void WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               const std::string& what, const std::function<std::string()>& details = nullptr);

}  // namespace korvalen::test
