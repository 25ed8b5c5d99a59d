/*
 * Finds the program's folder through /proc and the configuration folder through the environment.
 */
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/paths.h"

namespace korvalen::platform {

std::filesystem::path ProgramFolder() {
  std::error_code error;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  // Without a readable /proc link the current folder stands in; this overload reports failure
  // through `error` instead of throwing.
  if (error) return std::filesystem::current_path(error);
  return exe.parent_path();
}

std::filesystem::path LocalAppDataFolder() {
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  // A relative value is passed over, as if unset.
  if (config_home != nullptr && config_home[0] == '/') return config_home;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / ".config";
  return ProgramFolder();
}

}  // namespace korvalen::platform
