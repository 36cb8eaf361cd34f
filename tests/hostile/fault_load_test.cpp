// Floods and faults against the real server on 127.0.0.1: many connections at once,
// connections that stay silent, peers that reset in the middle of an answer, and a PHP script
// that never ends. The server must go on answering, and leave no descriptor, thread or child
// process behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <thread>
#include <vector>

#include "hostile_rows.h"
#include "hostile_support.h"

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
      if (i % 4 < 2) peer.Reset(); else peer.Close();
    });
    EXPECT_EQ(site.CheckServerSound(), "") << target;
  }
  ExpectNormalAnswers(2);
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

}  // namespace
