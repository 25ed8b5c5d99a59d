#pragma once

#include <functional>
#include <string>

namespace korvalen::test {

// The message of the exception of type E that `action` throws; a marker when it throws none.
template <typename E>
std::string ThrownMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& error) {
    return error.what();
  }
  return "<nothing thrown>";
}

}  // namespace korvalen::test
