/*
 * Starts programs with posix_spawn, using file actions for the working folder, standard input and
 * a shared output file, and an attribute for the process group. RunProgram builds on SpawnProgram:
 * it spawns with output in a temporary folder, polls for the exit within a bound and reads the
 * output back.
 */
#include "spawned_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

#include "zeviq_test_support.h"

extern char** environ;

namespace zeviq_test {
namespace {

// An entry with no '=' is its own name.
std::string EntryName(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// This process's environment with the given entries in place of those of the same names.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& entries) {
  std::vector<std::string> names;
  for (const std::string& entry : entries) names.push_back(EntryName(entry));
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // An entry of this process is kept only when no given entry has its name; the given entries
    // then go last, as written.
    if (std::find(names.begin(), names.end(), EntryName(entry)) == names.end())
      environment.push_back(entry);
  }
  environment.insert(environment.end(), entries.begin(), entries.end());
  return environment;
}

// The pointers point into texts, so texts must outlive the result unchanged; the final nullptr
// ends the list for exec.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

pid_t SpawnProgram(const std::vector<std::string>& arguments, const std::string& outputPath,
                   const SpawnOptions& options) {
  // Owned copies give Pointers writable strings that live until posix_spawn returns.
  std::vector<std::string> args = arguments;
  std::vector<std::string> env = EnvironmentWith(options.environment);
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!options.folder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
  if (options.input >= 0)
    posix_spawn_file_actions_adddup2(&actions, options.input, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // File actions run in order: the output file is opened at descriptor 1 before being copied onto
  // 2.
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(),
                                   O_WRONLY | O_CREAT | (options.appendOutput ? O_APPEND : O_TRUNC),
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (options.processGroup >= 0) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, options.processGroup);
  }
  pid_t pid = -1;
  // posix_spawn reports failure by an error number, not -1.
  if (::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

ProgramRun RunProgram(const std::vector<std::string>& arguments, std::chrono::milliseconds bound,
                      const SpawnOptions& options) {
  TempFolder folder;
  const std::string outputPath = folder.Path() + "/output.txt";
  ProgramRun run;
  const pid_t pid = SpawnProgram(arguments, outputPath, options);
  if (pid < 0) {
    run.output = "cannot start " + arguments[0];
    return run;
  }
  int status = 0;
  // On overrun the child is killed and reaped by a blocking waitpid; status stays -1.
  if (!WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, bound)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    run.output = "overran its bound; ";
  } else if (WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  // Read before the folder is removed, after any overrun note.
  run.output += ReadFile(outputPath);
  return run;
}

}  // namespace zeviq_test
