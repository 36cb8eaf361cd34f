#include "platform/process/piped_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace platform {
namespace {

// A pipe whose two ends close themselves on every exec; the child gets its ends only through
// the dup2 actions of the spawn.
struct Pipe {
  int read = -1;
  int write = -1;
  bool Open() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    read = ends[0];
    write = ends[1];
    return true;
  }
};

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void ClosePipe(Pipe& pipe) {
  CloseIfOpen(pipe.read);
  CloseIfOpen(pipe.write);
}

// Standard input from the input pipe, output and error on the output pipe, every other
// descriptor closed.
bool PrepareHandles(posix_spawn_file_actions_t& actions, const Pipe& input, const Pipe& output,
                    const std::string& workDir) {
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  bool ok = posix_spawn_file_actions_adddup2(&actions, input.read, STDIN_FILENO) == 0 &&
            posix_spawn_file_actions_adddup2(&actions, output.write, STDOUT_FILENO) == 0 &&
            posix_spawn_file_actions_adddup2(&actions, output.write, STDERR_FILENO) == 0 &&
            posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0;
  if (ok && !workDir.empty())
    ok = posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str()) == 0;
  if (!ok) posix_spawn_file_actions_destroy(&actions);
  return ok;
}

// The server ignores SIGPIPE and its threads may block signals; the child starts with the
// default disposition of SIGPIPE and an empty signal mask.
bool PrepareSignals(posix_spawnattr_t& attributes) {
  if (posix_spawnattr_init(&attributes) != 0) return false;
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  bool ok =
      posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
      posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
      posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
  if (!ok) posix_spawnattr_destroy(&attributes);
  return ok;
}

// The child's process id, or -1 when it could not be started.
pid_t Spawn(const std::string& program, const std::string& argument, const std::string& workDir,
            const Pipe& input, const Pipe& output) {
  posix_spawn_file_actions_t actions;
  if (!PrepareHandles(actions, input, output, workDir)) return -1;
  posix_spawnattr_t attributes;
  if (!PrepareSignals(attributes)) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  std::string childArgument = ChildArgument(argument);
  char* argv[] = {const_cast<char*>(program.c_str()), childArgument.data(), nullptr};
  pid_t pid = -1;
  int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

void Reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// The kernel marks a task as exiting before it closes its descriptors, so a child whose end
// of output came from its exit already carries the mark when the read loop sees that end.
constexpr unsigned long kTaskExiting = 0x4;

// The status line of a process as /proc shows it; empty when it cannot be read.
std::string ProcessStat(pid_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/stat";
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buffer[512];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) < 0 && errno == EINTR) {
  }
  ::close(fd);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// True when the child has begun to exit (or is a zombie already): waiting for it then takes
// no time. False when it is still running, or when /proc cannot tell.
bool IsEnding(pid_t pid) {
  std::string stat = ProcessStat(pid);
  // The name in parentheses may hold blanks; the fields are counted from its end: the
  // state, then parent, group, session, terminal, terminal group, then the flags.
  std::size_t at = stat.rfind(')');
  if (at == std::string::npos) return false;
  std::vector<std::string> fields;
  std::size_t start = at + 1;
  while (fields.size() < 7) {
    start = stat.find_first_not_of(' ', start);
    if (start == std::string::npos) return false;
    std::size_t stop = std::min(stat.find(' ', start), stat.size());
    fields.push_back(stat.substr(start, stop - start));
    start = stop;
  }
  const std::string& state = fields[0];
  if (state == "Z" || state == "X") return true;
  unsigned long flags = 0;
  for (char c : fields[6]) {
    if (c < '0' || c > '9') return false;
    flags = flags * 10 + static_cast<unsigned long>(c - '0');
  }
  return (flags & kTaskExiting) != 0;
}

// A child whose output has ended is reaped at once when it is ending anyway, which is the
// usual case; one that closed its output and goes on running gets a thread of its own that
// waits for exactly this child, so that nobody waits for it and no zombie is left.
void ReapWithoutWaiting(pid_t pid) {
  if (IsEnding(pid)) {
    Reap(pid);
    return;
  }
  try {
    std::thread([pid] { Reap(pid); }).detach();
  } catch (const std::system_error&) {
    Reap(pid);  // no thread to spare: waiting is better than a zombie
  }
}

}  // namespace

std::string ChildArgument(const std::string& argument) {
  return !argument.empty() && argument[0] == '-' ? "./" + argument : argument;
}

PipedProcessOutput ReadAllPieces(const PieceReader& readPiece) {
  PipedProcessOutput result;
  char piece[kPipeReadPiece];
  for (;;) {
    ssize_t n = readPiece(piece, sizeof piece);
    if (n > 0) {
      result.output.append(piece, static_cast<std::size_t>(n));
    } else if (n == 0) {
      result.end = PipeEnd::kEndOfFile;
      return result;
    } else if (errno != EINTR) {
      result.end = PipeEnd::kReadError;
      result.readError = errno;
      return result;
    }
  }
}

PipedProcessOutput RunPipedProcess(const std::string& program, const std::string& argument,
                                   const std::string& workDir) {
  Pipe input, output;
  if (!input.Open()) return {};
  if (!output.Open()) {
    ClosePipe(input);
    return {};
  }
  pid_t pid = Spawn(program, argument, workDir, input, output);
  // From here only the child holds the write end of the output pipe, so the pipe reports its
  // end when the child has ended. Nothing is ever written to the child's input, so its write
  // end closes too: a child that reads its input sees the end at once instead of waiting.
  CloseIfOpen(output.write);
  ClosePipe(input);
  PipedProcessOutput result;
  if (pid > 0) {
    int fd = output.read;
    result = ReadAllPieces(
        [fd](char* buffer, std::size_t capacity) { return ::read(fd, buffer, capacity); });
  }
  // Closing the read end first ends a child that still writes after a read error.
  ClosePipe(output);
  if (pid > 0) ReapWithoutWaiting(pid);
  return result;
}

}  // namespace platform
