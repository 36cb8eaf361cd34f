// The child's descriptors on a kernel without close_range, where the runner closes each
// descriptor number between fork and exec. A program of its own: close_range stays refused
// in it from the test on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <string>

#include "platform/os/process_setup.h"
#include "platform/process/piped_process.h"

namespace {

const std::string kProbe = PROCESS_PROBE_PATH;

// From now on close_range fails with ENOSYS, as on a kernel that lacks it, in this thread and
// in every process it forks.
bool RefuseCloseRange() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_close_range, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST(CloseFallback, ChildGetsNoDescriptorOpenedAboveTheGivenLimitAfterTheRaise) {
  constexpr rlim_t kGiven = 64;
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  if (before.rlim_max <= 4 * kGiven) GTEST_SKIP() << "the hard limit allows no raise";
  rlimit given{kGiven, before.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &given), 0);
  platform::RaiseOpenFileLimit();
  // A descriptor of ours that only the raise allows, without close-on-exec.
  int low = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(low, 0);
  int high = ::fcntl(low, F_DUPFD, static_cast<int>(2 * kGiven));
  ::close(low);
  ASSERT_GE(high, static_cast<int>(2 * kGiven));

  ASSERT_TRUE(RefuseCloseRange());
  errno = 0;
  EXPECT_EQ(::syscall(SYS_close_range, INT_MAX - 1, INT_MAX, 0), -1);
  EXPECT_EQ(errno, ENOSYS);
  auto result = platform::RunPipedProcess(kProbe, "x", "");
  ::close(high);
  ::setrlimit(RLIMIT_NOFILE, &before);
  EXPECT_NE(result.output.find("\nfds=0,1,2\n"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("\nnofile=64\n"), std::string::npos) << result.output;
}

}  // namespace
