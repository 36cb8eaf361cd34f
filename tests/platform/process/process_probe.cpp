// A child for the piped-process tests: reports what it was given (arguments, folder, standard
// input, inherited descriptors, signal state) on its standard output, writes a line to its
// standard error in between and ends with a NUL byte inside its output. With the argument
// "big" it writes 100000 bytes instead. With "linger:<file>" it writes its process id, closes
// its standard output and error and goes on running as long as that file exists (at most two
// minutes, so that a failed test leaves nothing behind for long).
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

void Write(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::string OpenDescriptors() {
  std::string list;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return "?";
  int own = ::dirfd(dir);
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.' || std::stoi(entry->d_name) == own) continue;
    list += std::string(list.empty() ? "" : ",") + entry->d_name;
  }
  ::closedir(dir);
  return list;
}

std::string StandardInput() {
  char byte;
  ssize_t n = ::read(STDIN_FILENO, &byte, 1);
  return n == 0 ? "eof" : n < 0 ? "error" : "data";
}

std::string SignalState() {
  struct sigaction action {};
  ::sigaction(SIGPIPE, nullptr, &action);
  sigset_t mask;
  ::sigprocmask(SIG_SETMASK, nullptr, &mask);
  bool emptyMask = true;
  for (int sig = 1; sig < 32; ++sig) emptyMask = emptyMask && !sigismember(&mask, sig);
  return std::string("sigpipe=") + (action.sa_handler == SIG_DFL ? "default" : "other") +
         "\nmask=" + (emptyMask ? "empty" : "blocked");
}

void Linger(const std::string& holdFile) {
  Write(STDOUT_FILENO, "pid=" + std::to_string(::getpid()) + "\n");
  ::close(STDOUT_FILENO);
  ::close(STDERR_FILENO);
  struct stat info {};
  for (int round = 0; round < 12000 && ::stat(holdFile.c_str(), &info) == 0; ++round)
    ::usleep(10000);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "big") {
    Write(STDOUT_FILENO, std::string(100000, 'x'));
    return 0;
  }
  const std::string linger = "linger:";
  if (argc == 2 && std::string(argv[1]).starts_with(linger)) {
    Linger(std::string(argv[1]).substr(linger.size()));
    return 0;
  }
  char cwd[4096] = "";
  if (::getcwd(cwd, sizeof cwd) == nullptr) cwd[0] = '\0';
  std::string report = "argc=" + std::to_string(argc) + "\n";
  for (int i = 1; i < argc; ++i) report += "arg" + std::to_string(i) + "=" + argv[i] + "\n";
  report += std::string("cwd=") + cwd + "\nstdin=" + StandardInput() +
            "\nfds=" + OpenDescriptors() + "\n" + SignalState() + "\n";
  Write(STDOUT_FILENO, report);
  Write(STDERR_FILENO, "to-stderr\n");
  Write(STDOUT_FILENO, std::string("nul\0after\n", 10));
  return 0;
}
