// The children that the piped runner started and that have not been reaped yet, shared by the
// runner (from the start of a child to its reaping), the one reaper thread and the program's
// end. Each child is known by a process descriptor (pidfd), so that it is never confused with
// another process that later gets the same process id, nor with another child of the program.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>

namespace platform {

// The name of the reaper's thread, as /proc shows it.
inline constexpr char kReaperThreadName[] = "child reaper";

// Records a child just started; `pidfd` refers to it and belongs to the registry from here on.
// When the program's end has already begun, the child is killed at once (it is reaped all
// the same).
void RegisterChild(pid_t pid, int pidfd);

// The output of the child registered with `pid` and `pidfd` has ended. Reaps it when it has
// ended, or does so within a moment (an output usually ends with the child's exit); else
// hands it to the reaper, one thread for all such children while there are any, which reaps
// it when it ends. Never waits longer for a child that runs on, unless no reaper can be had.
// Only the entry of this descriptor goes: another child may already have registered under
// the same process id once this one has been reaped.
void ReapWhenEnded(pid_t pid, int pidfd);

// The children started and not reaped yet.
std::size_t RunningChildCount();

// The program ends: every child still running gets SIGTERM, and SIGKILL when it has not ended
// within `grace`; returns when all have ended, or at most `grace` twice over. Children that
// start later are killed as they register.
void EndRunningChildren(std::chrono::milliseconds grace);

}  // namespace platform
