// Programs that tests start with posix_spawn: standard input /dev/null, standard output and
// error into one file.
//
//   ProgramRun run = RunProgram({"/usr/bin/python3", "-c", script}, std::chrono::seconds(60));
//   pid_t pid = SpawnProgram({program, page}, folder + "/out.log", {.folder = folder});
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace zeviq_test {

struct SpawnOptions {
  std::string folder;                    // the working folder; empty: this process's
  std::vector<std::string> environment;  // "NAME=value" entries, in place of this process's
                                         // entries of the same names
  bool appendOutput = false;             // add to the output file instead of replacing it
  pid_t processGroup = -1;  // the process group to join (0: a new one of its own); -1: ours
  int input = -1;           // the descriptor for standard input; -1: /dev/null
};

// Starts arguments[0] (a path) with the arguments and does not wait for it: the caller reaps
// it. The process id, or -1 when it could not be started.
pid_t SpawnProgram(const std::vector<std::string>& arguments, const std::string& outputPath,
                   const SpawnOptions& options = {});

struct ProgramRun {
  int status = -1;     // the exit status, or -1 when it did not exit by itself
  std::string output;  // standard output and error
};

// Runs the program to its end within the bound, its output in a file of its own; killed
// (SIGKILL) when it overruns.
ProgramRun RunProgram(const std::vector<std::string>& arguments, std::chrono::milliseconds bound,
                      const SpawnOptions& options = {});

}  // namespace zeviq_test
