#pragma once
// Private temporary directories left by runs that were killed (SIGKILL, a
// power cut of the session): no process can clean up after SIGKILL, so the
// next run does. A directory names its owner in its name,
// quellmoor-<pid>-<start>-XXXXXX, where <start> is the process's start
// time (field 22 of /proc/<pid>/stat, clock ticks since boot). A run counts
// as alive while a process with that PID exists and started at that
// moment, so a PID reused by another process does not keep a dead run's
// files, and a live run's directory is never taken from it.

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace qx::sdl {

// The start time of the process (clock ticks since boot); nullopt when it
// does not exist.
std::optional<uint64_t> ProcessStartTime(pid_t pid);

// "quellmoor-<pid>-<start>-": how a directory of this process begins.
std::string OwnRunDirectoryPrefix();

// In parent, removes each directory named as a run's whose process has
// ended, with the files inside, when it belongs to this user. Never follows
// a link (the directory entry, or one inside), never touches what another
// user owns, and leaves anything unexpected (a subdirectory inside that is
// not empty) where it is; without /proc, where no run could be told alive, it removes
// nothing. Raises nothing: what cannot be removed stays.
void RemoveDirectoriesOfEndedRuns(const std::string& parent);

}  // namespace qx::sdl
