#include "platform/os/process_setup.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace platform {
namespace {

// The open-file limits the program was given, kept before the raise; written once at start.
rlimit givenOpenFileLimit{};
bool openFileLimitRaised = false;

void RestoreInForkedChild() { RestoreGivenOpenFileLimit(); }

// The descriptor of NullDeviceDescriptor, -1 until it has been opened.
std::atomic<int> nullDevice{-1};

}  // namespace

void IgnoreBrokenPipes() { ::signal(SIGPIPE, SIG_IGN); }

void EnsureStandardHandles() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
  NullDeviceDescriptor();
}

int NullDeviceDescriptor() {
  int kept = nullDevice.load(std::memory_order_acquire);
  if (kept >= 0) return kept;
  int opened = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (opened >= 0 && opened <= STDERR_FILENO) {
    // Whatever later takes over a closed standard handle must not take this one.
    int moved = ::fcntl(opened, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(opened);
    opened = moved;
  }
  if (opened < 0) return -1;
  if (nullDevice.compare_exchange_strong(kept, opened, std::memory_order_acq_rel)) return opened;
  ::close(opened);  // another thread's came first; kept now holds it
  return kept;
}

void RaiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  rlimit given = limit;
  limit.rlim_cur = limit.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  givenOpenFileLimit = given;
  openFileLimitRaised = true;
  // Children that others start for us (the browser through Qt) are forked too: the handler
  // puts the given limit back in each of them before it runs another program.
  static std::once_flag handlerInstalled;
  std::call_once(handlerInstalled,
                 [] { ::pthread_atfork(nullptr, nullptr, RestoreInForkedChild); });
}

void RestoreGivenOpenFileLimit() noexcept {
  if (openFileLimitRaised) ::setrlimit(RLIMIT_NOFILE, &givenOpenFileLimit);
}

std::string RawCommandLine(int argc, char** argv) {
  std::string raw = "\"";
  if (argc > 0 && argv[0] != nullptr) raw += argv[0];
  raw += "\"";
  for (int i = 1; i < argc; ++i) {
    raw += " ";
    raw += argv[i];
  }
  return raw;
}

std::vector<std::string> CommandLineParameters(int argc, char** argv) {
  std::vector<std::string> params;
  for (int i = 1; i < argc; ++i) params.emplace_back(argv[i]);
  return params;
}

}  // namespace platform
