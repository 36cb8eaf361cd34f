// Process-wide set-up of the server program and its test programs.
#pragma once

#include <string>
#include <vector>

namespace platform {

// A peer that has gone must never end the process: SIGPIPE is ignored.
void IgnoreBrokenPipes();
// Opens /dev/null on the standard descriptors 0 to 2 that are closed, so that no accepted
// socket is ever one of them, and opens the descriptor of NullDeviceDescriptor while
// descriptors are to spare.
void EnsureStandardHandles();
// A descriptor of /dev/null that stays open for the rest of the program (close-on-exec, above
// the standard handles), for placing /dev/null onto other descriptor numbers with dup2 even
// when no new descriptor can be opened. The first call that can open it does; -1 while none
// could be had.
int NullDeviceDescriptor();
// Raises the soft limit of open descriptors to the hard limit, so that one client's idle
// connections cannot use up a desktop's low default and keep every other client waiting.
// Silent: a limit already there, or one that cannot be raised, stays as it is. The limit the
// program was given is kept for its children: programs that use select() break past 1,024
// descriptors, so every child the process forks starts with the given limit again.
void RaiseOpenFileLimit();
// Puts the open-file limit the program was given back, when RaiseOpenFileLimit raised it.
// Async-signal-safe: made for a child between fork and exec.
void RestoreGivenOpenFileLimit() noexcept;

// The raw command-line text as the platform hands it over: the program path in double
// quotes, then each further argument after one blank, as it stands.
std::string RawCommandLine(int argc, char** argv);
// The platform's parameters after the program path (argv[1], argv[2], ...).
std::vector<std::string> CommandLineParameters(int argc, char** argv);

}  // namespace platform
