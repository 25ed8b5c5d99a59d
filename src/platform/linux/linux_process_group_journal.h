#pragma once

#include <string>
#include <string_view>

#include "platform/child_process.h"

namespace korvalen::platform {

// A process group that a run started (a child of ours, platform::ChildProcess) stands in the run's journal
// while it lives, so that the next start ends what a killed run left running, before the run's folder, where
// the group may still write, is removed. The group is named by its leader's process id and the moment the
// leader started, so that a number the system has given to another process since is never taken for it.

// The journal entry of the group that `leader` leads. Throws std::runtime_error when the leader cannot be
// looked at.
std::string ProcessGroupEntry(ProcessId leader);

bool IsProcessGroupEntry(std::string_view entry);

// Kills every process of the entry's group when its leader is still the process the entry names, and waits
// a little for them to be gone. True when nothing of the group is left running (also when the leader has
// gone or the entry is not readable: nothing then tells the group from another that took its number);
// false when a process of it still runs, so that a later start tries again.
bool EndProcessGroup(std::string_view entry);

}  // namespace korvalen::platform
