#include "platform/process/piped_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/os/process_setup.h"
#include "platform/process/process_descriptor.h"
#include "platform/process/running_children.h"

extern char** environ;

namespace platform {
namespace {

// A pipe whose two ends close themselves on every exec; the child gets its ends only through
// the dup2 calls it makes before its exec.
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

// What the child needs between fork and exec, all made before the fork: the child may call
// only async-signal-safe functions there, since other threads of the server may hold locks.
struct ChildStart {
  const char* program;
  char** argv;
  const char* workDir;  // nullptr: the server's own folder
  int input;
  int output;
  // The server's open-file limit, above every descriptor it opens. Read before the fork: in
  // the child the limit is already the one the server was given, often far lower.
  rlim_t descriptorLimit;
};

// dup2 onto the standard handle; a descriptor that already is that handle loses its
// close-on-exec flag instead.
bool PlaceOn(int fd, int standard) {
  if (fd != standard) return ::dup2(fd, standard) == standard;
  return ::fcntl(fd, F_SETFD, 0) == 0;
}

// Every descriptor above the standard handles closed, so the child inherits none of ours; a
// kernel without close_range gets one close for each number below the server's limit.
void CloseAboveStandardHandles(rlim_t descriptorLimit) {
  if (::close_range(STDERR_FILENO + 1, ~0U, 0) == 0) return;
  for (rlim_t fd = STDERR_FILENO + 1; fd < descriptorLimit; ++fd) ::close(static_cast<int>(fd));
}

// The soft limit of open descriptors, at most INT_MAX (no descriptor number is larger); 0 when
// it cannot be read, so that only close-on-exec keeps the server's descriptors from a child
// on a kernel without close_range.
rlim_t DescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  return std::min<rlim_t>(limit.rlim_cur, INT_MAX);
}

// The server ignores SIGPIPE and catches the signals that end it; the child starts with the
// default disposition of SIGPIPE and of every caught signal (an ignored one stays ignored,
// as exec keeps it) and an empty signal mask.
void DefaultSignals() {
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction action {};
    if (::sigaction(sig, nullptr, &action) != 0) continue;
    bool caught = action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
    if (!caught && sig != SIGPIPE) continue;
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(sig, &byDefault, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// In the child: standard input from the input pipe, output and error on the output pipe,
// every other descriptor closed, the working folder, the open-file limit the server was
// given, default signals, then the program. Ends with 127 when any step fails.
[[noreturn]] void RunChild(const ChildStart& start) {
  if (!PlaceOn(start.input, STDIN_FILENO) || !PlaceOn(start.output, STDOUT_FILENO) ||
      !PlaceOn(start.output, STDERR_FILENO))
    ::_exit(127);
  CloseAboveStandardHandles(start.descriptorLimit);
  if (start.workDir != nullptr && ::chdir(start.workDir) != 0) ::_exit(127);
  RestoreGivenOpenFileLimit();
  DefaultSignals();
  ::execve(start.program, start.argv, environ);
  ::_exit(127);
}

// Forks the child with every signal blocked, so that no handler of the server runs in it
// before its signals are back to their defaults. The child's process id, or -1.
pid_t Fork(const ChildStart& start) {
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  pid_t pid = ::fork();
  if (pid == 0) RunChild(start);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return pid;
}

// A started child: registered (reaped through the registry), or, when no process descriptor
// could be had, one that the runner waits for itself.
struct StartedChild {
  pid_t pid = -1;  // -1: not started
  // The descriptor it was registered with, which names it to the registry; -1: none could be
  // had, and the runner waits for the child itself.
  int pidfd = -1;
};

// Starts the child and registers it. A child that starts but cannot run the program (a
// missing program or folder) ends at once without a byte of output.
StartedChild Spawn(const std::string& program, const std::string& argument,
                   const std::string& workDir, const Pipe& input, const Pipe& output) {
  std::string childArgument = ChildArgument(argument);
  char* argv[] = {const_cast<char*>(program.c_str()), childArgument.data(), nullptr};
  ChildStart start{.program = program.c_str(),
                   .argv = argv,
                   .workDir = workDir.empty() ? nullptr : workDir.c_str(),
                   .input = input.read,
                   .output = output.write,
                   .descriptorLimit = DescriptorLimit()};
  pid_t pid = Fork(start);
  if (pid <= 0) return {};
  // Nobody reaps the child before this thread asks for it, so its id names no other process.
  int pidfd = OpenProcessDescriptor(pid);
  if (pidfd >= 0) RegisterChild(pid, pidfd);
  return {pid, pidfd};
}

void Reap(const StartedChild& child) {
  if (child.pid <= 0) return;
  if (child.pidfd >= 0) {
    ReapWhenEnded(child.pid, child.pidfd);
    return;
  }
  int status = 0;
  while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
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
  StartedChild child = Spawn(program, argument, workDir, input, output);
  // From here only the child holds the write end of the output pipe, so the pipe reports its
  // end when the child has ended. Nothing is ever written to the child's input, so its write
  // end closes too: a child that reads its input sees the end at once instead of waiting.
  CloseIfOpen(output.write);
  ClosePipe(input);
  PipedProcessOutput result;
  if (child.pid > 0) {
    int fd = output.read;
    result = ReadAllPieces(
        [fd](char* buffer, std::size_t capacity) { return ::read(fd, buffer, capacity); });
  }
  // Closing the read end first ends a child that still writes after a read error.
  ClosePipe(output);
  Reap(child);
  return result;
}

}  // namespace platform
