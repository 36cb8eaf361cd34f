// Worker threads: every body runs, at once, each on its own thread while the others still
// run; a thread that ended a body takes the next one, and waiting threads end when idle.
#include "platform/os/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = 10s) {
  auto deadline = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Bodies that each wait until all of them have started: any body queued behind another would
// never start, and the round would time out.
TEST(WorkerThreads, BodiesRunSideBySideAndEndedThreadsTakeTheNextOnes) {
  constexpr int kBodies = 40;
  for (int round = 0; round < 3; ++round) {
    std::mutex mutex;
    std::condition_variable allStarted;
    int started = 0;
    std::atomic<int> ended{0};
    std::set<pthread_t> threads;
    for (int i = 0; i < kBodies; ++i) {
      ASSERT_TRUE(platform::StartDetachedThread([&] {
        std::unique_lock<std::mutex> lock(mutex);
        threads.insert(pthread_self());
        ++started;
        allStarted.notify_all();
        bool all = allStarted.wait_for(lock, 10s, [&] { return started == kBodies; });
        lock.unlock();
        if (all) ++ended;
      }));
    }
    ASSERT_TRUE(WaitUntil([&] { return ended.load() == kBodies; })) << "round " << round;
    EXPECT_EQ(threads.size(), static_cast<size_t>(kBodies));
    // Every thread of the round waits for a next body once its own has ended.
    EXPECT_TRUE(WaitUntil([] { return platform::ParkedThreadCount() >= kBodies; }));
  }
}

// A body started while threads wait is taken by one of them: no thread is created for it.
TEST(WorkerThreads, ABodyStartedWhileThreadsWaitTakesOneOfThem) {
  std::atomic<bool> done{false};
  ASSERT_TRUE(platform::StartDetachedThread([&] { done = true; }));
  ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
  ASSERT_TRUE(WaitUntil([] { return platform::ParkedThreadCount() > 0; }));
  int parked = platform::ParkedThreadCount();
  std::atomic<bool> running{false};
  std::atomic<bool> release{false};
  ASSERT_TRUE(platform::StartDetachedThread([&] {
    running = true;
    WaitUntil([&] { return release.load(); });
  }));
  ASSERT_TRUE(WaitUntil([&] { return running.load(); }));
  EXPECT_EQ(platform::ParkedThreadCount(), parked - 1);
  release = true;
  EXPECT_TRUE(WaitUntil([&] { return platform::ParkedThreadCount() == parked; }));
}

TEST(WorkerThreads, WaitingThreadsEndWhenNoBodyComes) {
  std::atomic<bool> done{false};
  ASSERT_TRUE(platform::StartDetachedThread([&] { done = true; }));
  ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
  EXPECT_TRUE(WaitUntil([] { return platform::ParkedThreadCount() == 0; },
                        platform::kParkedThreadIdleTime + 5s));
}

TEST(WorkerThreads, OtherStackSizesRunOnThreadsOfTheirOwn) {
  std::atomic<bool> done{false};
  int parkedBefore = platform::ParkedThreadCount();
  ASSERT_TRUE(platform::StartDetachedThread([&] { done = true; }, 1024 * 1024));
  ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
  std::this_thread::sleep_for(50ms);
  EXPECT_LE(platform::ParkedThreadCount(), parkedBefore);
}

}  // namespace
