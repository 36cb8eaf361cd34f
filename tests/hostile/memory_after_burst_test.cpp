// Memory that a burst of clients took from the real server: once they have gone it hands what
// they freed back to the system and is back near its size before, whether the server is then
// idle, holds one connection that sends nothing, or answers a GET every 400 ms, which is never
// held up for long meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hostile_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define MEMORY_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MEMORY_TEST_UNDER_ASAN 1
#endif
#endif

namespace {

using hostile::HeldConnection;
using hostile::HostileSite;
using hostile::ResidentKiB;
using Clock = std::chrono::steady_clock;

constexpr int kClients = 2000;
constexpr std::size_t kAnnouncedBody = 64 * 1024;
// What the server may keep of a burst's memory.
constexpr long kKeptAtMostKiB = 32 * 1024;
// How long after the burst it may take to get there.
constexpr std::chrono::seconds kBackWithin{10};
constexpr std::chrono::milliseconds kTrickleEvery{400};
// A request of the trickle is never held up for long by a hand-back. The goal itself, half a
// second, is measured by the benchmark's burst-trickle series on a quiet machine; this bound
// holds also on a test machine busy with every other suite.
constexpr std::chrono::milliseconds kTrickleWaitsAtMost{5000};

std::string PostHead() {
  return "POST / HTTP/1.0\r\nContent-Length: " + std::to_string(kAnnouncedBody) + "\r\n\r\n";
}

enum class Afterwards { kNothing, kOneConnectionHeldOpen, kTrickleOfGets };

struct Row {
  const char* name;
  Afterwards afterwards;
  // Threads that what comes afterwards may hold beside the baseline: the held connection's
  // worker; the trickle's worker and the ended thread that waits for its next one.
  int extraThreads;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// A GET of a page every 400 ms on a thread of its own, until it is stopped; it keeps the
// longest any of them took to its whole answer, and whether all were answered as they should.
// The page is a file: the library's requests take its one request slot in turn, and right
// after the burst a request to it waits for the slot behind every body that was cut.
class Trickle {
 public:
  static std::string IndexAnswer() {
    return HostileSite::FileAnswer(HostileSite::kIndexPage, "text/html");
  }

  explicit Trickle(uint16_t port)
      : thread_([this, port, indexAnswer = IndexAnswer()] {
          while (!stop_) {
            const auto start = Clock::now();
            zeviq_test::RawReply reply =
                zeviq_test::Exchange(port, zeviq_test::GetRequest("/index.htm"));
            const auto took = Clock::now() - start;
            if (!reply.closed || reply.bytes != indexAnswer) ++failed_;
            ++answered_;
            longest_ = std::max(longest_.load(), took);
            std::this_thread::sleep_until(start + kTrickleEvery);
          }
        }) {}
  ~Trickle() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int Answered() const { return answered_; }
  int Failed() const { return failed_; }
  std::chrono::milliseconds Longest() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(longest_.load());
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> answered_{0};
  std::atomic<int> failed_{0};
  std::atomic<Clock::duration> longest_{Clock::duration::zero()};
  std::thread thread_;
};

class MemoryAfterBurst : public testing::TestWithParam<Row> {};

TEST_P(MemoryAfterBurst, TheServerHandsBackWhatClientsHoldingHalfTheirBodiesTook) {
#ifdef MEMORY_TEST_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer keeps freed memory in its own allocator, which the program "
                  "does not steer";
#endif
  const Row& row = GetParam();
  constexpr long kDescriptors = kClients + 256;
  if (hostile::RaiseDescriptorLimit(kDescriptors) < kDescriptors)
    GTEST_SKIP() << "this test needs " << kDescriptors << " descriptors";
  HostileSite site;
  ASSERT_TRUE(site.Start("MorvenWebDev_App01.dll")) << site.Server().Output();
  const pid_t pid = site.Pid();
  // One whole post of the kind the burst sends and one GET of the trickle, so that what they
  // set up once is there.
  zeviq_test::RawReply warmUp =
      zeviq_test::Exchange(site.Port(), PostHead() + std::string(kAnnouncedBody, 'w'));
  ASSERT_TRUE(warmUp.closed);
  ASSERT_EQ(zeviq_test::Exchange(site.Port(), zeviq_test::GetRequest("/index.htm")).bytes,
            Trickle::IndexAnswer());
  ASSERT_EQ(site.CheckServerSound(), "");
  const long before = ResidentKiB(pid);

  const int baseThreads = site.Baseline().threads;
  std::vector<HeldConnection> clients;
  clients.reserve(kClients);
  const std::string half = PostHead() + std::string(kAnnouncedBody / 2, 'b');
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back(site.Port());
    ASSERT_TRUE(clients.back().Send(half)) << "client " << i;
  }
  // Every client is held by a worker of its own.
  ASSERT_TRUE(
      zeviq_test::WaitFor([&] { return hostile::CountsOf(pid).threads >= baseThreads + kClients; },
                          std::chrono::seconds(20)))
      << hostile::Describe(hostile::CountsOf(pid));
  const long held = ResidentKiB(pid);

  clients.clear();
  const auto burstEnded = Clock::now();
  std::optional<HeldConnection> heldOpen;
  std::optional<Trickle> trickle;
  if (row.afterwards == Afterwards::kOneConnectionHeldOpen) heldOpen.emplace(site.Port());
  if (row.afterwards == Afterwards::kTrickleOfGets) trickle.emplace(site.Port());
  ASSERT_TRUE(zeviq_test::WaitFor(
      [&] { return hostile::CountsOf(pid).threads <= baseThreads + row.extraThreads; },
      std::chrono::seconds(30)))
      << hostile::Describe(hostile::CountsOf(pid));
  long after = 0;
  bool back = zeviq_test::WaitFor(
      [&] {
        after = ResidentKiB(pid);
        return after <= before + kKeptAtMostKiB;
      },
      std::chrono::duration_cast<std::chrono::milliseconds>(
          std::max<Clock::duration>(burstEnded + kBackWithin - Clock::now(), Clock::duration{0})));
  EXPECT_TRUE(back)
      << "resident KiB: " << before << " before the burst, " << held << " while it was held, "
      << after << " "
      << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - burstEnded).count()
      << " ms after it had gone";
  if (trickle) {
    // The trickle goes on for the whole span after the burst.
    std::this_thread::sleep_until(burstEnded + kBackWithin);
    trickle->Stop();
    EXPECT_GT(trickle->Answered(), 0);
    EXPECT_EQ(trickle->Failed(), 0);
    EXPECT_LE(trickle->Longest(), kTrickleWaitsAtMost);
    EXPECT_LE(ResidentKiB(pid), before + kKeptAtMostKiB) << "10 s after the burst";
  }
  heldOpen.reset();
  EXPECT_EQ(site.CheckServerSound(), "");
}

const Row kRows[] = {
    {"nothing afterwards", Afterwards::kNothing, 0},
    {"one connection held open, sending nothing", Afterwards::kOneConnectionHeldOpen, 1},
    {"one GET every 400 ms", Afterwards::kTrickleOfGets, 2},
};

INSTANTIATE_TEST_SUITE_P(Table, MemoryAfterBurst, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& param) {
                           switch (param.param.afterwards) {
                             case Afterwards::kNothing:
                               return std::string("NothingAfterwards");
                             case Afterwards::kOneConnectionHeldOpen:
                               return std::string("OneConnectionHeldOpen");
                             case Afterwards::kTrickleOfGets:
                               return std::string("OneGetEvery400ms");
                           }
                           return std::string("Unknown");
                         });

}  // namespace
