#include "platform/linux/linux_process_group_journal.h"

#include <signal.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace korvalen::platform {
namespace {

// The group's id, then the leader's start.
constexpr std::string_view kProcessGroup = "process-group\t";
// Killed processes are gone at once unless one is held in the kernel (a file system that does not answer);
// its folder then waits for a later start.
constexpr auto kEndWait = std::chrono::seconds(5);

struct ProcessState {
  char state = 0;
  ProcessId group = 0;
  unsigned long long start = 0;  // clock ticks after the system's start
};

// From /proc/<pid>/stat. The command name stands in parentheses and may hold anything, spaces and
// parentheses too: the fields are counted from its last closing parenthesis.
std::optional<ProcessState> ReadState(ProcessId pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(file, text)) return std::nullopt;
  const std::size_t name_end = text.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(name_end + 1));
  ProcessState state;
  ProcessId parent = 0;
  fields >> state.state >> parent >> state.group;
  std::string skipped;
  for (int field = 6; field < 22; ++field) fields >> skipped;  // session up to itrealvalue
  fields >> state.start;
  if (!fields) return std::nullopt;
  return state;
}

// Whether a process of the group still runs; one that has ended but is not reaped yet does nothing more.
bool HasRunningMember(ProcessId group) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    ProcessId pid = 0;
    const auto [end, parse_error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (parse_error != std::errc() || end != name.data() + name.size()) continue;
    const std::optional<ProcessState> state = ReadState(pid);
    if (state && state->group == group && state->state != 'Z') return true;
  }
  return false;
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string ProcessGroupEntry(ProcessId leader) {
  const std::optional<ProcessState> state = ReadState(leader);
  if (!state) throw std::runtime_error("Cannot look at the started process " + std::to_string(leader));
  return std::string(kProcessGroup) + std::to_string(state->group) + "\t" + std::to_string(state->start);
}

bool IsProcessGroupEntry(std::string_view entry) {
  return entry.starts_with(kProcessGroup);
}

bool EndProcessGroup(std::string_view entry) {
  entry.remove_prefix(std::min(entry.size(), kProcessGroup.size()));
  const std::size_t tab = entry.find('\t');
  ProcessId group = 0;
  unsigned long long start = 0;
  if (tab == std::string_view::npos || !ParseNumber(entry.substr(0, tab), group) ||
      !ParseNumber(entry.substr(tab + 1), start) || group <= 1)
    return true;
  const std::optional<ProcessState> leader = ReadState(group);
  if (!leader || leader->group != group || leader->start != start) return true;
  ::kill(-static_cast<pid_t>(group), SIGKILL);
  // Gone, not only signalled: a process that is still in the middle of a call may write into the folder that
  // is removed next.
  const auto deadline = std::chrono::steady_clock::now() + kEndWait;
  while (HasRunningMember(group)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace korvalen::platform
