// A child for the piped-process tests: reports what it was given (arguments, folder, standard
// input, inherited descriptors, signal state, open-file limit) on its standard output, writes
// a line to its standard error in between and ends with a NUL byte inside its output. With the
// argument "big" it writes 100000 bytes instead. The other modes name a hold file and run as
// long as it exists (at most two minutes, so that a failed test leaves nothing behind for
// long):
//   "linger:<file>"       writes its process id, closes its standard output and error, runs on;
//   "thread-exit:<file>"  the same, but its first thread ends first and a second one goes on;
//   "hold:<file>"         keeps its output open;
//   "stubborn:<file>"     keeps its output open and ignores SIGTERM.
// The holding modes create "<file>.ready" once they hold.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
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

std::string OpenFileLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  return "nofile=" + std::to_string(limit.rlim_cur);
}

void Hold(const std::string& holdFile) {
  ::close(::open((holdFile + ".ready").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  struct stat info {};
  for (int round = 0; round < 12000 && ::stat(holdFile.c_str(), &info) == 0; ++round)
    ::usleep(10000);
}

void Linger(const std::string& holdFile) {
  Write(STDOUT_FILENO, "pid=" + std::to_string(::getpid()) + "\n");
  ::close(STDOUT_FILENO);
  ::close(STDERR_FILENO);
  Hold(holdFile);
}

// True once the first thread has ended: /proc then shows the leader of the group as a zombie.
bool FirstThreadEnded() {
  char stat[512] = "";
  int fd = ::open(("/proc/self/task/" + std::to_string(::getpid()) + "/stat").c_str(), O_RDONLY);
  if (fd < 0) return true;
  ssize_t n = ::read(fd, stat, sizeof stat - 1);
  ::close(fd);
  const char* end = n > 0 ? std::strrchr(stat, ')') : nullptr;
  return end == nullptr || end[2] == 'Z';
}

// The second thread lingers once the first has ended, then ends the process.
void* LingerAfterFirstThread(void* holdFile) {
  for (int round = 0; round < 12000 && !FirstThreadEnded(); ++round) ::usleep(1000);
  Linger(*static_cast<std::string*>(holdFile));
  ::_exit(0);  // a runtime's own thread may be left, so the process ends here
}

[[noreturn]] void EndFirstThread(const std::string& holdFile) {
  static std::string hold = holdFile;
  pthread_t second;
  if (::pthread_create(&second, nullptr, LingerAfterFirstThread, &hold) != 0) ::_exit(1);
  ::pthread_exit(nullptr);
}

// The mode and its hold file of an argument "<mode>:<file>".
bool IsMode(const std::string& argument, const std::string& mode, std::string* holdFile) {
  if (!argument.starts_with(mode + ":")) return false;
  *holdFile = argument.substr(mode.size() + 1);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "big") {
    Write(STDOUT_FILENO, std::string(100000, 'x'));
    return 0;
  }
  std::string hold;
  std::string argument = argc == 2 ? argv[1] : "";
  if (IsMode(argument, "linger", &hold)) Linger(hold);
  if (IsMode(argument, "thread-exit", &hold)) EndFirstThread(hold);
  if (IsMode(argument, "stubborn", &hold)) ::signal(SIGTERM, SIG_IGN);
  if (IsMode(argument, "hold", &hold) || IsMode(argument, "stubborn", &hold)) Hold(hold);
  if (!hold.empty()) return 0;
  char cwd[4096] = "";
  if (::getcwd(cwd, sizeof cwd) == nullptr) cwd[0] = '\0';
  std::string report = "argc=" + std::to_string(argc) + "\n";
  for (int i = 1; i < argc; ++i) report += "arg" + std::to_string(i) + "=" + argv[i] + "\n";
  report += std::string("cwd=") + cwd + "\nstdin=" + StandardInput() +
            "\nfds=" + OpenDescriptors() + "\n" + SignalState() + "\n" + OpenFileLimit() + "\n";
  Write(STDOUT_FILENO, report);
  Write(STDERR_FILENO, "to-stderr\n");
  Write(STDOUT_FILENO, std::string("nul\0after\n", 10));
  return 0;
}
