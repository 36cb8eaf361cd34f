// The end of the program for the children still running. A program of its own: once the end
// has begun, every child that starts later is killed as it registers.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/piped_process.h"
#include "platform/process/running_children.h"

namespace {

const std::string kProbe = PROCESS_PROBE_PATH;

// Checks the condition again and again, for at most 30 s.
bool WaitFor(const std::function<bool()>& condition) {
  for (int round = 0; round < 3000; ++round) {
    if (condition()) return true;
    ::usleep(10000);
  }
  return condition();
}

// RunPipedProcess on a thread of its own, so that the test sees whether it returns.
class BackgroundRun {
 public:
  explicit BackgroundRun(const std::string& argument)
      : thread_([this, argument] {
          platform::RunPipedProcess(kProbe, argument, "");
          done_ = true;
        }) {}
  ~BackgroundRun() { thread_.join(); }
  bool Done() const { return done_; }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

TEST(EndRunningChildren, EachChildStillRunningEndsAlsoOneThatIgnoresSigterm) {
  auto folder = std::filesystem::temp_directory_path() /
                ("end_running_children_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // Each child keeps its output open and runs as long as its hold file exists.
  std::vector<std::string> holds;
  std::vector<std::unique_ptr<BackgroundRun>> runs;
  for (std::string mode : {"hold", "stubborn"}) {
    holds.push_back((folder / mode).string());
    std::ofstream(holds.back()) << "hold";
    runs.push_back(std::make_unique<BackgroundRun>(mode + ":" + holds.back()));
  }
  for (const std::string& hold : holds)
    ASSERT_TRUE(WaitFor([&hold] { return std::filesystem::exists(hold + ".ready"); })) << hold;
  EXPECT_EQ(platform::RunningChildCount(), 2u);

  platform::EndRunningChildren(std::chrono::milliseconds(200));
  // The children have ended, so their outputs have: the runs return while the holds stay.
  for (const auto& run : runs) EXPECT_TRUE(WaitFor([&run] { return run->Done(); }));
  // One that starts now is killed at once.
  auto late = std::make_unique<BackgroundRun>("hold:" + holds[0]);
  EXPECT_TRUE(WaitFor([&late] { return late->Done(); }));
  EXPECT_TRUE(WaitFor([] { return platform::RunningChildCount() == 0; }));

  std::filesystem::remove_all(folder);
  runs.clear();
  late.reset();
}

}  // namespace
