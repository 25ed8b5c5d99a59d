#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvalen::test {

// Environment variables of this process, set or removed for as long as the object lives; when it ends, each
// variable it touched gets back the value it had before (or is removed again when it had none).
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  ScopedEnv& Set(const std::string& name, const std::string& value);
  ScopedEnv& Unset(const std::string& name);

 private:
  void Remember(const std::string& name);

  // The value each variable had before its first change here, in the order of those changes.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace korvalen::test
