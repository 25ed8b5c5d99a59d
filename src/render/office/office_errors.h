#pragma once

#include <stdexcept>

namespace korvalen::render {

// An error that the office suite itself reported (a wrong password, a damaged file), with its own message.
class EOleException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure of the automation system itself: the application is not registered, cannot be started, or
// has no such operation.
class EOleSysError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The office suite cannot be started or stopped answering: it is missing, broken or hung.
class EOfficeUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace korvalen::render
