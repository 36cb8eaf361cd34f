// Uses up the descriptor numbers of this process for as long as it lives: the soft open-file
// limit goes down to just above the highest open descriptor and every free number below it
// is taken, so that no new descriptor can be opened. A number that a thread waiting in accept
// already holds stays that thread's. The destructor gives the numbers back and restores the
// limit.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace zeviq_test {

class UsedUpDescriptors {
 public:
  UsedUpDescriptors() {
    ::getrlimit(RLIMIT_NOFILE, &before_);
    int source = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (source < 0) return;
    taken_.push_back(source);
    rlimit lowered = before_;
    lowered.rlim_cur = static_cast<rlim_t>(HighestOpenDescriptor()) + 1;
    if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) return;
    for (int fd; (fd = ::fcntl(source, F_DUPFD_CLOEXEC, 0)) >= 0;) taken_.push_back(fd);
  }
  ~UsedUpDescriptors() {
    for (int fd : taken_) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &before_);
  }
  UsedUpDescriptors(const UsedUpDescriptors&) = delete;
  UsedUpDescriptors& operator=(const UsedUpDescriptors&) = delete;

  // True when opening a descriptor fails for want of a free number.
  static bool NoneLeft() {
    int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == EMFILE;
    ::close(fd);
    return false;
  }

 private:
  static int HighestOpenDescriptor() {
    int highest = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return highest;
    while (dirent* entry = ::readdir(dir))
      if (entry->d_name[0] != '.') highest = std::max(highest, std::stoi(entry->d_name));
    ::closedir(dir);
    return highest;
  }

  rlimit before_{};
  std::vector<int> taken_;
};

}  // namespace zeviq_test
