#include "platform/process/running_children.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/process/process_descriptor.h"

namespace platform {
namespace {

enum class Wait { kNoHang, kUntilEnded };

// Reaps the child behind the descriptor: true when it has been reaped (or was, by someone
// else), false when it is still running.
bool Reap(int pidfd, Wait wait) {
  siginfo_t info{};
  int options = WEXITED | (wait == Wait::kNoHang ? WNOHANG : 0);
  for (;;) {
    if (::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, options) == 0) return info.si_pid != 0;
    if (errno != EINTR) return true;  // ECHILD: nothing left to wait for
  }
}

// The registry: the children by process id, each with its process descriptor, under its own
// lock. A descriptor is closed only after its entry has gone, and only by the thread that
// reaped the child, so whoever finds an entry under the lock may use the descriptor while it
// holds the lock. A process id alone never names an entry: once a child has been reaped its
// id is free, and a new child may register under it before the old entry goes.
class Registry {
 public:
  void Add(pid_t pid, int pidfd) {
    std::lock_guard<std::mutex> hold(lock_);
    children_.emplace(pid, pidfd);
    if (ending_) SignalProcess(pidfd, SIGKILL);
  }
  // The child behind the descriptor has been reaped: its entry goes, then its descriptor.
  void Forget(pid_t pid, int pidfd) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      auto [first, last] = children_.equal_range(pid);
      auto found =
          std::find_if(first, last, [pidfd](const auto& entry) { return entry.second == pidfd; });
      if (found == last) return;
      children_.erase(found);
    }
    ::close(pidfd);
  }
  std::size_t Count() {
    std::lock_guard<std::mutex> hold(lock_);
    return children_.size();
  }
  // Copies of the descriptors of every child registered, each the caller's to close; from
  // now on a child that registers is killed at once.
  std::vector<int> BeginEnd() {
    std::lock_guard<std::mutex> hold(lock_);
    ending_ = true;
    std::vector<int> copies;
    copies.reserve(children_.size());
    for (const auto& [pid, pidfd] : children_) {
      int copy = ::fcntl(pidfd, F_DUPFD_CLOEXEC, 0);
      if (copy >= 0) copies.push_back(copy);
    }
    return copies;
  }

 private:
  std::mutex lock_;
  std::unordered_multimap<pid_t, int> children_;
  bool ending_ = false;
};

Registry& Children() {
  static Registry* registry = new Registry;  // lives until the process ends
  return *registry;
}

// The one reaper: a thread that waits on the descriptors of the children handed to it (a
// process descriptor becomes readable when its process has ended) and reaps exactly those.
// It starts with the first child handed over and ends when it has reaped the last one, so
// that an idle server holds no thread and no descriptor for it.
class Reaper {
 public:
  // False when no reaper can be had (no epoll instance, no thread).
  bool HandOver(pid_t pid, int pidfd) {
    std::lock_guard<std::mutex> hold(lock_);
    if (epoll_ < 0) return Start(pid, pidfd);
    if (!Watch(epoll_, pid, pidfd)) return false;
    ++handed_;
    return true;
  }

 private:
  static bool Watch(int epoll, pid_t pid, int pidfd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(pid)) << 32) |
                     static_cast<std::uint32_t>(pidfd);
    return ::epoll_ctl(epoll, EPOLL_CTL_ADD, pidfd, &event) == 0;
  }
  // Under the lock: the thread starts with its first child already watched.
  bool Start(pid_t pid, int pidfd) {
    int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll < 0) return false;
    if (Watch(epoll, pid, pidfd)) {
      try {
        std::thread([this, epoll] { Run(epoll); }).detach();
        epoll_ = epoll;
        handed_ = 1;
        return true;
      } catch (const std::system_error&) {
      }
    }
    ::close(epoll);
    return false;
  }
  void Run(int epoll) {
    ::pthread_setname_np(::pthread_self(), kReaperThreadName);
    epoll_event events[64];
    for (;;) {
      int n = ::epoll_wait(epoll, events, 64, -1);
      for (int i = 0; i < n; ++i) {
        auto pid = static_cast<pid_t>(events[i].data.u64 >> 32);
        auto pidfd = static_cast<int>(events[i].data.u64 & 0xffffffffu);
        if (!Reap(pidfd, Wait::kNoHang)) continue;
        // Removed before the close: a copy of the descriptor may still be open elsewhere.
        ::epoll_ctl(epoll, EPOLL_CTL_DEL, pidfd, nullptr);
        Children().Forget(pid, pidfd);
        if (Reaped()) {
          ::close(epoll);
          return;
        }
      }
    }
  }
  // One child fewer; true when it was the last: the next child handed over starts a new
  // thread.
  bool Reaped() {
    std::lock_guard<std::mutex> hold(lock_);
    if (--handed_ > 0) return false;
    epoll_ = -1;
    return true;
  }

  std::mutex lock_;
  int epoll_ = -1;
  std::size_t handed_ = 0;
};

Reaper& TheReaper() {
  static Reaper* reaper = new Reaper;  // lives until the process ends
  return *reaper;
}

// A child whose output ended with its exit can be reaped a moment later, one that runs on
// cannot: the runner waits this long for the moment before it hands the child over.
constexpr int kExitMomentMilliseconds = 50;

// True when the child has been reaped at once or within the moment of its exit.
bool ReapSoon(int pidfd) {
  if (Reap(pidfd, Wait::kNoHang)) return true;
  pollfd watched{pidfd, POLLIN, 0};
  int n;
  while ((n = ::poll(&watched, 1, kExitMomentMilliseconds)) < 0 && errno == EINTR) {
  }
  return n > 0 && Reap(pidfd, Wait::kNoHang);
}

using Clock = std::chrono::steady_clock;

// Waits until each process behind `pidfds` has ended or the deadline has passed; the
// descriptors of those still running are left in `pidfds`.
void WaitUntilEnded(std::vector<int>& pidfds, Clock::time_point deadline) {
  while (!pidfds.empty()) {
    std::vector<pollfd> watched;
    for (int pidfd : pidfds) watched.push_back({pidfd, POLLIN, 0});
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    int n = ::poll(watched.data(), watched.size(), static_cast<int>(left));
    if (n < 0 && errno != EINTR) return;
    std::vector<int> running;
    for (const pollfd& entry : watched) {
      if (entry.revents == 0)
        running.push_back(entry.fd);
      else
        ::close(entry.fd);
    }
    pidfds.swap(running);
  }
}

void SignalEach(const std::vector<int>& pidfds, int signal) {
  for (int pidfd : pidfds) SignalProcess(pidfd, signal);
}

}  // namespace

void RegisterChild(pid_t pid, int pidfd) { Children().Add(pid, pidfd); }

void ReapWhenEnded(pid_t pid, int pidfd) {
  // Until the child is handed over only this thread reaps it, so its descriptor stays open.
  if (!ReapSoon(pidfd)) {
    if (TheReaper().HandOver(pid, pidfd)) return;  // reaped by the reaper once it ends
    Reap(pidfd, Wait::kUntilEnded);  // no reaper to spare: waiting is better than a zombie
  }
  Children().Forget(pid, pidfd);
}

std::size_t RunningChildCount() { return Children().Count(); }

void EndRunningChildren(std::chrono::milliseconds grace) {
  std::vector<int> pidfds = Children().BeginEnd();
  SignalEach(pidfds, SIGTERM);
  WaitUntilEnded(pidfds, Clock::now() + grace);
  SignalEach(pidfds, SIGKILL);
  WaitUntilEnded(pidfds, Clock::now() + grace);
  for (int pidfd : pidfds) ::close(pidfd);
}

}  // namespace platform
