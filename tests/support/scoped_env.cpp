/*
 * Changes environment variables of the process and puts them back in the destructor, from a list
 * that gets a variable's old value just before its first change.
 */
#include "support/scoped_env.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "support/env_variable.h"

namespace korvalen::test {

ScopedEnv::~ScopedEnv() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second)
      SetVariable(it->first, *it->second);
    else
      UnsetVariable(it->first);
  }
}

void ScopedEnv::Remember(const std::string& name) {
  // With A=1 at the start, Set("A", "2") and Set("A", "3") leave one entry holding "1", which is
  // what comes back.
  if (std::any_of(saved_.begin(), saved_.end(), [&](const auto& entry) { return entry.first == name; }))
    return;
  const char* value = std::getenv(name.c_str());
  // Copied at once, since a later change may invalidate getenv's pointer. An empty value is kept
  // apart from no value.
  saved_.emplace_back(name, value == nullptr ? std::nullopt : std::optional<std::string>(value));
}

ScopedEnv& ScopedEnv::Set(const std::string& name, const std::string& value) {
  Remember(name);
  if (!SetVariable(name, value)) throw std::runtime_error("cannot set " + name + ": " + std::strerror(errno));
  return *this;
}

ScopedEnv& ScopedEnv::Unset(const std::string& name) {
  Remember(name);
  if (!UnsetVariable(name)) throw std::runtime_error("cannot remove " + name + ": " + std::strerror(errno));
  return *this;
}

}  // namespace korvalen::test
