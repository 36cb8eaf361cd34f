#include "platform/os/process_setup.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace platform {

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
}

void RaiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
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
