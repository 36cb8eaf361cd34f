// The registry of children told apart by their process descriptors, with real children: two
// entries under one process id, as when a reaped child's id has gone to a new child before
// the old entry is forgotten.
#include "platform/process/running_children.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/process/process_descriptor.h"

extern char** environ;

namespace {

const std::string kProbe = PROCESS_PROBE_PATH;

pid_t Start(const std::string& program, const std::string& argument) {
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
  pid_t pid = -1;
  return ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

// True once the process behind the descriptor has ended, within 30 s.
bool Ended(int pidfd) {
  pollfd watched{pidfd, POLLIN, 0};
  return ::poll(&watched, 1, 30000) == 1;
}

// True while the process is a child of ours that has not been reaped (a zombie included).
bool Unreaped(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

TEST(RunningChildren, ReapingAChildLeavesTheEntryOfANewChildUnderTheSameProcessId) {
  auto hold =
      std::filesystem::temp_directory_path() / ("running_children_" + std::to_string(::getpid()));
  std::ofstream(hold) << "hold";
  pid_t reaped = Start(kProbe, "x");
  ASSERT_GT(reaped, 0);
  int reapedFd = platform::OpenProcessDescriptor(reaped);
  ASSERT_GE(reapedFd, 0);
  ASSERT_TRUE(Ended(reapedFd));
  pid_t running = Start(kProbe, "hold:" + hold.string());
  ASSERT_GT(running, 0);
  int runningFd = platform::OpenProcessDescriptor(running);
  ASSERT_GE(runningFd, 0);

  platform::RegisterChild(reaped, reapedFd);
  // The new child as it would register had it got the id of the first one.
  platform::RegisterChild(reaped, runningFd);
  EXPECT_EQ(platform::RunningChildCount(), 2u);
  platform::ReapWhenEnded(reaped, reapedFd);
  EXPECT_FALSE(Unreaped(reaped));
  EXPECT_EQ(platform::RunningChildCount(), 1u);
  EXPECT_NE(::fcntl(runningFd, F_GETFD), -1) << "the new child's descriptor was closed";
  EXPECT_EQ(platform::SignalProcess(runningFd, 0), 0);

  // The new child's own entry reaps it in turn.
  platform::SignalProcess(runningFd, SIGKILL);
  EXPECT_TRUE(Ended(runningFd));
  platform::ReapWhenEnded(reaped, runningFd);
  EXPECT_FALSE(Unreaped(running));
  EXPECT_EQ(platform::RunningChildCount(), 0u);

  if (Unreaped(running)) {
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
  }
  std::filesystem::remove(hold);
}

}  // namespace
