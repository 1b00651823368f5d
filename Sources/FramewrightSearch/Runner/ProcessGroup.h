#pragma once

#include <sys/types.h>

// The process group that one run of the recognition program leads: the program and whatever it starts.
namespace ProcessGroup {

// Sends a signal to every process of the group; false when none is left.
bool signal(pid_t group, int signalNumber);
// Whether a process of the group is still alive (zombies waiting to be reaped do not count).
bool hasLiveMembers(pid_t group);

} // namespace ProcessGroup
