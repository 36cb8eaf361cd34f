// Floods and faults against the real server on 127.0.0.1: many connections at once,
// connections that stay silent, peers that reset in the middle of an answer, a PHP script
// that never ends, a file cut while it is sent and a stop while a download is under way. The
// server must go on answering, and leave no descriptor, thread or child process behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hostile_rows.h"
#include "hostile_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define FAULT_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FAULT_TEST_UNDER_ASAN 1
#endif
#endif

namespace {

using hostile::HeldConnection;
using hostile::HostileSite;
using zeviq_test::GetRequest;

// The answer of the main page (built when asked: the page text lives in another unit).
std::string IndexAnswer() { return HostileSite::FileAnswer(HostileSite::kIndexPage, "text/html"); }

class FaultsAndLoad : public testing::Test {
 protected:
  void SetUp() override {
    // The program started next inherits the raised limit.
    descriptorLimit = hostile::RaiseDescriptorLimit(4096);
    zeviq_test::WriteFile(site.SiteFolder() + "/big.zip", BigFile());
    zeviq_test::WriteFile(site.SiteFolder() + "/big.php", "<?php echo str_repeat('p', 1 << 20);");
    zeviq_test::WriteFile(site.SiteFolder() + "/forever.php",
                          "<?php echo 'started'; while (true) { usleep(20000); }");
    ASSERT_TRUE(site.Start()) << site.Server().Output();
  }
  void TearDown() override {
    // A PHP script of a failed test may still run: it is the server's child, so it goes
    // before the server does.
    if (site.Server().Running())
      for (pid_t child : hostile::ChildrenOf(site.Pid())) ::kill(child, SIGKILL);
  }
  static std::string BigFile() {
    std::string bytes(10u << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
  }
  // Runs peer(i) for i in [0, count), batch threads at a time.
  static void InBatches(int count, int batch, const std::function<void(int)>& peer) {
    for (int start = 0; start < count; start += batch) {
      std::vector<std::thread> threads;
      for (int i = start; i < std::min(count, start + batch); ++i) threads.emplace_back(peer, i);
      for (std::thread& t : threads) t.join();
    }
  }
  // Requests of every kind that the site answers normally, while other connections may
  // still hold workers (so the counts are not looked at here).
  void ExpectNormalAnswers(int rounds) {
    for (int i = 0; i < rounds; ++i) {
      EXPECT_EQ(zeviq_test::Exchange(site.Port(), GetRequest("/index.htm")).bytes, IndexAnswer());
      zeviq_test::RawReply php = zeviq_test::Exchange(site.Port(), GetRequest("/index.php"));
      EXPECT_TRUE(php.bytes.ends_with("\r\n\r\nphp 42")) << php.bytes;
      zeviq_test::RawReply page =
          zeviq_test::Exchange(site.Port(), GetRequest("/MorvenWebDev_App01.dll"));
      EXPECT_NE(page.bytes.find("<HTML id=\""), std::string::npos) << page.bytes.substr(0, 300);
    }
  }
  HostileSite site;
  long descriptorLimit = 0;
};

TEST_F(FaultsAndLoad, AThousandConnectionsAtOnceEachGetTheirWholeAnswer) {
  ASSERT_GE(descriptorLimit, 2500) << "the descriptor limit cannot be raised far enough";
  std::vector<std::string> requests(1000, GetRequest("/index.htm"));
  // The listen backlog is short: connections beyond it wait for the kernel's retries.
  std::vector<zeviq_test::RawReply> replies =
      hostile::ExchangeAtOnce(site.Port(), requests, std::chrono::seconds(90));
  const std::string expected = IndexAnswer();
  int whole = 0;
  for (const zeviq_test::RawReply& reply : replies) whole += reply.bytes == expected ? 1 : 0;
  EXPECT_EQ(whole, 1000);
  EXPECT_EQ(site.CheckServerSound(), "");
}

TEST_F(FaultsAndLoad, SilentConnectionsNeverStopTheOthers) {
  std::vector<HeldConnection> silent;
  for (int i = 0; i < 300; ++i) {
    silent.emplace_back(site.Port());
    ASSERT_TRUE(silent.back().Connected()) << i;
  }
  // Every silent connection has its worker waiting for a request.
  int held = site.Baseline().threads + 300;
  EXPECT_TRUE(zeviq_test::WaitFor([&] { return hostile::CountsOf(site.Pid()).threads >= held; }))
      << hostile::Describe(hostile::CountsOf(site.Pid()));
  ExpectNormalAnswers(10);
  silent.clear();
  EXPECT_EQ(site.CheckServerSound(), "");
}

TEST_F(FaultsAndLoad, PeersThatResetInTheMiddleOfABigFileLeaveNothingBehind) {
  zeviq_test::RawReply whole = zeviq_test::Exchange(site.Port(), GetRequest("/big.zip"));
  ASSERT_EQ(hostile::BodyOf(whole.bytes).size(), 10u << 20);
  InBatches(200, 20, [&](int) {
    HeldConnection peer(site.Port());
    if (!peer.Send(GetRequest("/big.zip"))) return;
    peer.ReadAtLeast(64 * 1024, std::chrono::seconds(30));
    peer.Reset();
  });
  EXPECT_EQ(site.CheckServerSound(), "");
}

TEST_F(FaultsAndLoad, PeersThatGoDuringAnExtensionOrPhpAnswerLeaveNothingBehind) {
  for (const char* target : {"/MorvenWebDev_App01.dll", "/big.php"}) {
    InBatches(200, 20, [&](int i) {
      HeldConnection peer(site.Port());
      if (!peer.Send(GetRequest(target))) return;
      // Some go at once, some once the answer has begun; some reset, some close.
      if (i % 2 == 0) peer.ReadAtLeast(1, std::chrono::seconds(30));
      if (i % 4 < 2)
        peer.Reset();
      else
        peer.Close();
    });
    EXPECT_EQ(site.CheckServerSound(), "") << target;
  }
  ExpectNormalAnswers(2);
}

// A reader that takes the header and the first bytes of a file answer and then stops
// reading: the worker is left in the middle of the send with most of the file to go.
HeldConnection ReaderInTheMiddleOf(uint16_t port, const std::string& target,
                                   std::string& received) {
  HeldConnection reader(port, {.receiveBuffer = 64 * 1024});
  EXPECT_TRUE(reader.Send(GetRequest(target)));
  EXPECT_GE(reader.ReadAtLeast(64 * 1024, std::chrono::seconds(30), &received), 64u * 1024);
  return reader;
}

std::size_t AnnouncedLength(const std::string& answer) {
  const std::string field = "Content-Length: ";
  std::size_t at = answer.find(field);
  return at == std::string::npos ? 0 : std::stoul(answer.substr(at + field.size()));
}

// What the client sees of a file cut while it is sent, and that the server goes on. The error
// row and its message stay inside the program; the in-process file answer test checks them.
TEST_F(FaultsAndLoad, AFileCutWhileItIsSentEndsShortWithoutASecondAnswerAndTheServerGoesOn) {
  const std::string path = site.SiteFolder() + "/shrinking.zip";
  zeviq_test::WriteFile(path, BigFile());
  std::string received;
  HeldConnection reader = ReaderInTheMiddleOf(site.Port(), "/shrinking.zip", received);
  ASSERT_EQ(::truncate(path.c_str(), 1 << 20), 0);
  EXPECT_TRUE(reader.ReadToEnd(received, std::chrono::seconds(30)));
  EXPECT_EQ(AnnouncedLength(received), BigFile().size());
  EXPECT_LT(hostile::BodyOf(received).size(), BigFile().size());
  EXPECT_EQ(received.find("Data Thread"), std::string::npos) << "no second answer";
  EXPECT_EQ(site.CheckServerSound(), "");
}

// Stopped in the middle of a download, the program lets it finish, and ends right after.
TEST_F(FaultsAndLoad, ADownloadUnderWayWhenTheProgramStopsArrivesWhole) {
  std::string bytes = BigFile() + BigFile();  // 20 MB
  zeviq_test::WriteFile(site.SiteFolder() + "/huge.zip", bytes);
  std::string received;
  HeldConnection reader = ReaderInTheMiddleOf(site.Port(), "/huge.zip", received);
  // The exit path writes the hacker file names again: once they are back, it has run.
  const std::string saved = site.SettingsFolder() + "/HakerFileLis.txt";
  ASSERT_EQ(std::remove(saved.c_str()), 0);
  ASSERT_EQ(::kill(site.Pid(), SIGTERM), 0);
  ASSERT_TRUE(zeviq_test::WaitFor([&] { return zeviq_test::FileExists(saved); }));
  EXPECT_TRUE(reader.ReadToEnd(received, std::chrono::seconds(60)));
  EXPECT_EQ(hostile::BodyOf(received).size(), bytes.size());
  EXPECT_TRUE(hostile::BodyOf(received) == bytes);
  EXPECT_EQ(site.Server().Stop(), 0);  // ended of itself, with exit code 0
}

TEST_F(FaultsAndLoad, AScriptThatNeverEndsHoldsUpNoOtherRequest) {
  HeldConnection endless(site.Port());
  ASSERT_TRUE(endless.Send(GetRequest("/forever.php")));
  ASSERT_TRUE(zeviq_test::WaitFor([&] { return hostile::ChildrenOf(site.Pid()).size() == 1; }));
  ExpectNormalAnswers(5);
  // The client goes; the script runs on until it is ended, and then its worker ends too.
  endless.Close();
  std::vector<pid_t> children = hostile::ChildrenOf(site.Pid());
  ASSERT_EQ(children.size(), 1u);
  ::kill(children[0], SIGKILL);
  EXPECT_EQ(site.CheckServerSound(), "");
}

// The soft and the hard limit of open files of a process, as "soft hard".
std::string OpenFileLimitsOf(pid_t pid) {
  std::istringstream limits(zeviq_test::ReadFile("/proc/" + std::to_string(pid) + "/limits"));
  for (std::string line; std::getline(limits, line);) {
    if (!line.starts_with("Max open files")) continue;
    std::istringstream fields(line.substr(std::string("Max open files").size()));
    std::string soft, hard;
    fields >> soft >> hard;
    return soft + " " + hard;
  }
  return "";
}

// One address's idle connections, more than the desktop's usual limit of 1,024 open files,
// leave room for everyone else: the program raises its own limit to what the system grants.
TEST(DescriptorLimit, OneAddressesIdleConnectionsBeyondTheUsualLimitHoldUpNoOtherAddress) {
  constexpr int kIdle = 1100;
  rlimit own{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
  if (own.rlim_max < 4096 && ::geteuid() == 0) own.rlim_max = 4096;
  if (own.rlim_max < 4096) GTEST_SKIP() << "the hard limit of open files is below 4096";
  // The program starts under the usual soft limit; this test holds the idle connections under
  // a higher one.
  rlimit usual{1024, own.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &usual), 0);
  HostileSite site;
  bool started = site.Start();
  rlimit raised{own.rlim_max, own.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &raised), 0);
  ASSERT_TRUE(started) << site.Server().Output();
  EXPECT_EQ(OpenFileLimitsOf(site.Pid()),
            std::to_string(own.rlim_max) + " " + std::to_string(own.rlim_max));

  std::vector<HeldConnection> idle;
  for (int i = 0; i < kIdle; ++i) {
    idle.emplace_back(site.Port(), hostile::HeldOptions{.sourceAddress = "127.0.0.2"});
    ASSERT_TRUE(idle.back().Connected()) << i;
  }
  zeviq_test::RawReply reply = zeviq_test::Exchange(site.Port(), GetRequest("/index.htm"));
  EXPECT_EQ(reply.bytes, IndexAnswer());
  idle.clear();
  EXPECT_EQ(site.CheckServerSound(), "");
}

// One request that fails with a long error, repeated 20,000 times by 8 clients at once: every
// client gets the whole error page, and the console's error box, which keeps its newest lines,
// grows the server by little.
TEST(ErrorLines, ARepeatedFailedRequestGrowsTheServerByLittle) {
#ifdef FAULT_TEST_UNDER_ASAN
  GTEST_SKIP() << "AddressSanitizer keeps freed memory in its own allocator, which the program "
                  "does not steer";
#endif
  constexpr int kClients = 8;
  constexpr int kRequestsEach = 2500;
  constexpr long kGrowsAtMostKiB = 32 * 1024;
  HostileSite site;
  ASSERT_TRUE(site.Start()) << site.Server().Output();
  const std::string blanks(16000, ' ');
  const std::string request = "POST /a.htm HTTP/1.0\r\nContent-Length:" + blanks + "x\r\n\r\n";
  const std::string errorText = "'" + blanks + "x' is not a valid integer value --> Data Thread";
  auto failingRequests = [&](int count) {
    std::vector<std::thread> clients;
    std::atomic<int> wrong{0};
    for (int c = 0; c < kClients; ++c) {
      clients.emplace_back([&, address = hostile::NextSourceAddress()] {
        zeviq_test::RawClientOptions options;
        options.sourceAddress = address;
        for (int i = 0; i < count; ++i) {
          zeviq_test::RawReply reply = zeviq_test::Exchange(site.Port(), request, options);
          if (!reply.closed || !reply.bytes.ends_with(errorText)) ++wrong;
        }
      });
    }
    for (std::thread& client : clients) client.join();
    return wrong.load();
  };
  ASSERT_EQ(failingRequests(1), 0);
  const long before = hostile::ResidentKiB(site.Pid());
  EXPECT_EQ(failingRequests(kRequestsEach), 0);
  const long after = hostile::ResidentKiB(site.Pid());
  EXPECT_LE(after, before + kGrowsAtMostKiB)
      << "resident KiB " << before << " before, " << after << " after";
  EXPECT_EQ(site.CheckServerSound(), "");
}

}  // namespace
