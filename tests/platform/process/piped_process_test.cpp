#include "platform/process/piped_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/process_setup.h"
#include "platform/process/running_children.h"

extern char** environ;

namespace {

using platform::PipeEnd;
using platform::RunPipedProcess;

const std::string kProbe = PROCESS_PROBE_PATH;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class PipedProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("piped_process_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(PipedProcess, ArgumentReachesTheChildWholeAsItsOnlyArgument) {
  struct Row {
    std::string given, seen;
  } rows[] = {
      {"/site/a b.php", "/site/a b.php"},
      {"x.php -n -d foo=bar", "x.php -n -d foo=bar"},
      {"-n", "./-n"},
      {"--version x.php", "./--version x.php"},
      {"a;echo hi|cat", "a;echo hi|cat"},
  };
  for (const auto& row : rows) {
    auto result = RunPipedProcess(kProbe, row.given, "");
    EXPECT_TRUE(Contains(result.output, "argc=2\narg1=" + row.seen + "\n")) << result.output;
  }
}

TEST_F(PipedProcess, OutputAndErrorShareOnePipeInOrderWithNulBytes) {
  auto result = RunPipedProcess(kProbe, "x", "");
  EXPECT_EQ(result.end, PipeEnd::kEndOfFile);
  std::string tail = std::string("to-stderr\nnul\0after\n", 20);
  ASSERT_GE(result.output.size(), tail.size());
  EXPECT_EQ(result.output.substr(result.output.size() - tail.size()), tail);
}

TEST_F(PipedProcess, ChildGetsEmptyInputOnlyItsStandardHandlesAndDefaultSignals) {
  // A descriptor of ours without close-on-exec must still not reach the child.
  int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 0);
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  ::pthread_sigmask(SIG_BLOCK, &block, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  auto result = RunPipedProcess(kProbe, "x", "");
  ::close(leaked);
  EXPECT_TRUE(Contains(result.output, "stdin=eof\nfds=0,1,2\nsigpipe=default\nmask=empty\n"))
      << result.output;
}

TEST_F(PipedProcess, WorkingFolderIsSetOnlyWhenGiven) {
  auto inFolder = RunPipedProcess(kProbe, "x", folder_.string());
  EXPECT_TRUE(Contains(inFolder.output, "cwd=" + folder_.string() + "\n")) << inFolder.output;
  auto here = RunPipedProcess(kProbe, "x", "");
  EXPECT_TRUE(Contains(here.output, "cwd=" + std::filesystem::current_path().string() + "\n"))
      << here.output;
}

TEST_F(PipedProcess, ChildThatCannotStartGivesEmptyOutputAtEndOfFile) {
  struct Row {
    std::string program, folder;
  } rows[] = {
      {(folder_ / "no-such-program").string(), ""},
      {kProbe, (folder_ / "no-such-folder").string()},
      {folder_.string(), ""},
  };
  for (const auto& row : rows) {
    auto result = RunPipedProcess(row.program, "x", row.folder);
    EXPECT_EQ(result.output, "") << row.program;
    EXPECT_EQ(result.end, PipeEnd::kEndOfFile) << row.program;
  }
}

// Checks the condition again and again, for at most 30 s.
bool WaitFor(const std::function<bool()>& condition) {
  for (int round = 0; round < 3000; ++round) {
    if (condition()) return true;
    ::usleep(10000);
  }
  return condition();
}

// True when this process has no child at all, not even a zombie; it reaps none.
bool NoChildLeft() {
  siginfo_t info{};
  return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
}

TEST_F(PipedProcess, LargeOutputArrivesWholeAndTheChildIsReaped) {
  auto result = RunPipedProcess(kProbe, "big", "");
  EXPECT_EQ(result.output, std::string(100000, 'x'));
  // Every child is waited for: none is left, not even as a zombie.
  EXPECT_TRUE(WaitFor(NoChildLeft));
  EXPECT_EQ(platform::RunningChildCount(), 0u);
}

// A process that has been reaped is gone; a zombie still exists.
bool Exists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// The threads of this process that carry the reaper's name.
std::size_t OwnReaperThreads() {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == platform::kReaperThreadName) ++count;
  }
  return count;
}

// RunPipedProcess on a thread of its own, so that a test sees whether it returns.
class BackgroundRun {
 public:
  explicit BackgroundRun(const std::string& argument)
      : thread_([this, argument] {
          result_ = RunPipedProcess(kProbe, argument, "");
          done_ = true;
        }) {}
  ~BackgroundRun() { thread_.join(); }
  bool Done() const { return done_; }
  const platform::PipedProcessOutput& Result() const { return result_; }

 private:
  platform::PipedProcessOutput result_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

TEST_F(PipedProcess, ChildThatClosesItsOutputAndGoesOnIsLeftToTheReaperAndReapedLater) {
  // "thread-exit": the child's first thread has ended, and its second one closes the output
  // and runs on.
  for (std::string mode : {"linger", "thread-exit"}) {
    SCOPED_TRACE(mode);
    // A child of the test's own, ended already: the reaper may not take it.
    char trueProgram[] = "/bin/true";
    char* trueArgv[] = {trueProgram, nullptr};
    pid_t sibling = -1;
    ASSERT_EQ(::posix_spawn(&sibling, trueProgram, nullptr, nullptr, trueArgv, environ), 0);

    std::string hold = (folder_ / "hold").string();
    std::ofstream(hold) << "hold";
    pid_t child = -1;
    {
      BackgroundRun run(mode + ":" + hold);
      // The output has ended but the child runs on as long as the hold file exists: the run
      // returns all the same.
      bool returned = WaitFor([&run] { return run.Done(); });
      EXPECT_TRUE(returned) << "the run waits for the child";
      if (returned) {
        const auto& result = run.Result();
        EXPECT_EQ(result.end, PipeEnd::kEndOfFile);
        ASSERT_TRUE(result.output.starts_with("pid=")) << result.output;
        child = static_cast<pid_t>(std::stol(result.output.substr(4)));
        EXPECT_EQ(result.output, "pid=" + std::to_string(child) + "\n");
        EXPECT_TRUE(Exists(child));
        EXPECT_TRUE(WaitFor([] { return OwnReaperThreads() == 1; }));
      }
      std::filesystem::remove(hold);
    }
    EXPECT_TRUE(WaitFor([child] { return !Exists(child); })) << "left as a zombie: " << child;
    EXPECT_TRUE(WaitFor([] { return platform::RunningChildCount() == 0; }));
    // With nothing left to reap, the reaper has gone too.
    EXPECT_TRUE(WaitFor([] { return OwnReaperThreads() == 0; }));

    int status = -1;
    EXPECT_EQ(::waitpid(sibling, &status, 0), sibling);
    EXPECT_TRUE(WIFEXITED(status));
  }
}

TEST_F(PipedProcess, ChildStartsWithTheOpenFileLimitTheProcessWasGiven) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  if (before.rlim_max <= 1024) GTEST_SKIP() << "the hard limit allows no raise";
  rlimit given{1024, before.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &given), 0);
  platform::RaiseOpenFileLimit();
  rlimit raised{};
  ::getrlimit(RLIMIT_NOFILE, &raised);
  auto result = RunPipedProcess(kProbe, "x", "");
  ::setrlimit(RLIMIT_NOFILE, &before);
  EXPECT_EQ(raised.rlim_cur, before.rlim_max);
  EXPECT_TRUE(Contains(result.output, "\nnofile=1024\n")) << result.output;
}

// A scripted reader: each step answers a byte count (its text) or fails with an errno.
struct Step {
  std::string bytes;
  int error = 0;
};

platform::PipedProcessOutput ReadScript(const std::vector<Step>& steps,
                                        std::vector<std::size_t>* asked) {
  std::size_t next = 0;
  return platform::ReadAllPieces([&](char* buffer, std::size_t capacity) -> ssize_t {
    asked->push_back(capacity);
    if (next >= steps.size()) return 0;
    const Step& step = steps[next++];
    if (step.error != 0) {
      errno = step.error;
      return -1;
    }
    std::copy(step.bytes.begin(), step.bytes.end(), buffer);
    return static_cast<ssize_t>(step.bytes.size());
  });
}

TEST(PipeReadLoop, ReadsPiecesOfSixteenRetriesInterruptsAndStopsAtEnd) {
  std::vector<std::size_t> asked;
  auto result = ReadScript({{"0123456789abcdef"},
                            {"", EINTR},
                            {"0123456789abcdef"},
                            {"01234567"},
                            {std::string("\0z", 2)}},
                           &asked);
  EXPECT_EQ(result.output, "0123456789abcdef0123456789abcdef01234567" + std::string("\0z", 2));
  EXPECT_EQ(result.end, PipeEnd::kEndOfFile);
  EXPECT_EQ(asked, std::vector<std::size_t>(6, 16));
}

TEST(PipeReadLoop, ReadErrorEndsTheLoopAndKeepsWhatWasRead) {
  std::vector<std::size_t> asked;
  auto result = ReadScript({{"partial"}, {"", EIO}, {"never"}}, &asked);
  EXPECT_EQ(result.output, "partial");
  EXPECT_EQ(result.end, PipeEnd::kReadError);
  EXPECT_EQ(result.readError, EIO);
  EXPECT_EQ(asked.size(), 2u);
}

}  // namespace
