// Memory that a burst of clients took from the real server: once they have all gone and the
// server is idle, it hands what it freed back to the system and is back near its size before.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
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

constexpr int kClients = 2000;
constexpr std::size_t kAnnouncedBody = 64 * 1024;
// What the idle server may keep of a burst's memory.
constexpr long kKeptAtMostKiB = 32 * 1024;

std::string PostHead() {
  return "POST / HTTP/1.0\r\nContent-Length: " + std::to_string(kAnnouncedBody) + "\r\n\r\n";
}

TEST(MemoryAfterBurst, TheIdleServerHandsBackWhatClientsHoldingHalfTheirBodiesTook) {
#ifdef MEMORY_TEST_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer keeps freed memory in its own allocator, which the program "
                  "does not steer";
#endif
  constexpr long kDescriptors = kClients + 256;
  if (hostile::RaiseDescriptorLimit(kDescriptors) < kDescriptors)
    GTEST_SKIP() << "this test needs " << kDescriptors << " descriptors";
  HostileSite site;
  ASSERT_TRUE(site.Start("MorvenWebDev_App01.dll")) << site.Server().Output();
  const pid_t pid = site.Pid();
  // One whole post of the kind the burst sends, so that what it sets up once is there.
  zeviq_test::RawReply warmUp =
      zeviq_test::Exchange(site.Port(), PostHead() + std::string(kAnnouncedBody, 'w'));
  ASSERT_TRUE(warmUp.closed);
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
  ASSERT_TRUE(zeviq_test::WaitFor([&] { return hostile::CountsOf(pid).threads <= baseThreads; },
                                  std::chrono::seconds(30)))
      << hostile::Describe(hostile::CountsOf(pid));
  long after = 0;
  bool back = zeviq_test::WaitFor(
      [&] {
        after = ResidentKiB(pid);
        return after <= before + kKeptAtMostKiB;
      },
      std::chrono::seconds(10));
  EXPECT_TRUE(back) << "resident KiB: " << before << " before the burst, " << held
                    << " while it was held, " << after << " once it had gone";
  EXPECT_EQ(site.CheckServerSound(), "");
}

}  // namespace
