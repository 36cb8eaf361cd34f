// The listener and its workers in this process, many connections at once, while the console
// side reads and replaces the shared lists, and the count of the workers alive: run under
// ThreadSanitizer by the test command.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "http_server/core/live_workers.h"
#include "http_server/core/settings_files.h"
#include "http_server/core/startup.h"
#include "platform/base/text.h"
#include "recording_console.h"
#include "zeviq_test_support.h"

namespace http_server {
namespace {

constexpr int kClients = 6;
constexpr int kRequestsPerClient = 8;
constexpr int kHakerHits = 4;

size_t LoggedRows(RecordingConsole& console) {
  std::lock_guard<std::recursive_mutex> g(console.lock);
  return console.log.Rows().size();
}

TEST(Concurrency, WorkersAndConsoleShareTheServerState) {
  zeviq_test::TempFolder temp;
  const std::string folder = text::fs_path::GetCurrentDir();
  ASSERT_TRUE(text::fs_path::SetCurrentDir(temp.Path()));
  const uint16_t port = zeviq_test::FreePort();
  const std::string page = temp.Path() + "/index.htm";
  zeviq_test::WriteFile(page, "<p>main</p>");
  zeviq_test::WriteFile(temp.Path() + "/a.htm", "<p>a</p>");
  zeviq_test::WriteFile(temp.Path() + "/HttpPort.txt", "HttpPort=" + std::to_string(port) + "\r\n");

  // Workers may still be ending after their answer, so what they use is never destroyed;
  // it stays reachable from here, as the real program's console keeps its server.
  static auto* console = new RecordingConsole;
  static auto* server = new TServerCore(*console, *console);
  static auto* controls = new TSettingsControls;
  static auto* preloaded = new platform::StringList;
  static auto* encryptor = new TStrEncryptor;
  static auto* startup = new TServerStartup(*server, *controls, *preloaded, *encryptor);
  startup->FormCreate("\"/bin/ZeviqHttpSrvr\" " + page, {page});
  ASSERT_EQ(server->BoundPort(), port);
  const size_t startRows = LoggedRows(*console);

  std::atomic<int> answered{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&] {
      for (int r = 0; r < kRequestsPerClient; ++r) {
        zeviq_test::RawReply reply = zeviq_test::Exchange(port, zeviq_test::GetRequest("/a.htm"));
        if (reply.bytes.find("<p>a</p>") != std::string::npos) ++answered;
      }
    });
  }
  for (int h = 0; h < kHakerHits; ++h) {
    clients.emplace_back([&, h] {
      zeviq_test::RawClientOptions from;
      from.sourceAddress = "127.0.3." + std::to_string(h + 1);
      zeviq_test::Exchange(port, zeviq_test::GetRequest("/ROBOTS.TXT"), from);
    });
  }
  // The console side meanwhile reads and replaces the lists that workers consult.
  for (int i = 0; i < 50; ++i) {
    server->State().SetSupportTypes(server->State().SupportTypes());
    server->State().SetLastDllName("x" + std::to_string(i) + ".dll");
    server->State().IsHakerUser("127.0.3.1");
    server->State().SetMainPagePath(page);
  }
  for (std::thread& t : clients) t.join();

  EXPECT_EQ(answered.load(), kClients * kRequestsPerClient);
  for (int h = 0; h < kHakerHits; ++h)
    EXPECT_TRUE(server->State().IsHakerUser("127.0.3." + std::to_string(h + 1)));
  // Every answered request also wrote its hit-log row on the console side.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (LoggedRows(*console) < startRows + kClients * kRequestsPerClient &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(LoggedRows(*console), startRows + kClients * kRequestsPerClient);

  server->StopServer();
  EXPECT_TRUE(server->State().ServerStopping());
  text::fs_path::SetCurrentDir(folder);
}

// A worker counts as alive from before its thread starts until it has ended and been freed;
// meanwhile the listener's waits time out, and a quiet second after the workers have gone
// has it hand free memory back.
TEST(Concurrency, WorkersCountAsAliveUntilTheyHaveEnded) {
  zeviq_test::TempFolder temp;
  static auto* console = new RecordingConsole;
  static auto* server = new TServerCore(*console, *console);
  server->State().SetMainPagePath(temp.Path() + "/index.htm");
  const uint16_t port = zeviq_test::FreePort();
  server->StartServer(std::to_string(port));
  ASSERT_EQ(server->BoundPort(), port);
  TLiveWorkers& live = server->State().LiveWorkers();

  // Connections that send nothing hold their workers in the request's first receive.
  std::vector<int> held;
  for (int i = 0; i < 3; ++i) {
    int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = zeviq_test::LoopbackAddress("127.0.0.1", port);
    ASSERT_EQ(::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    held.push_back(sock);
  }
  EXPECT_TRUE(zeviq_test::WaitFor([&] { return live.Count() == 3; })) << live.Count();
  // Past the listener's idle wait: the held workers still count.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(live.Count(), 3);
  for (int sock : held) ::close(sock);
  EXPECT_TRUE(zeviq_test::WaitFor([&] { return live.Count() == 0; })) << live.Count();
  // The idle hand-back runs while the listener waits on.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_TRUE(zeviq_test::Exchange(port, zeviq_test::GetRequest("/none.htm")).closed);
  EXPECT_TRUE(zeviq_test::WaitFor([&] { return live.Count() == 0; })) << live.Count();
  server->StopServer();
}

// The count goes down on every path: also when starting the thread throws, the worker's run
// is then never started, and the listener closes its connection. The peak is the most alive
// at once since it was last restarted.
TEST(Concurrency, TheLiveCountGoesDownAlsoWhenAStartThrowsAndKeepsItsPeak) {
  struct ThrowsWhenCopied {
    ThrowsWhenCopied() = default;
    ThrowsWhenCopied(const ThrowsWhenCopied&) { throw std::bad_alloc(); }
    void operator()() const { ADD_FAILURE() << "a body that never started ran"; }
  };
  TLiveWorkers live;
  EXPECT_FALSE(live.StartCountedThread(ThrowsWhenCopied{}));
  EXPECT_EQ(live.Count(), 0);

  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  constexpr int kHeld = 5;
  for (int i = 0; i < kHeld; ++i) {
    ASSERT_TRUE(live.StartCountedThread([&] {
      std::unique_lock<std::mutex> lock(mutex);
      released.wait(lock, [&] { return release; });
    }));
  }
  EXPECT_EQ(live.Count(), kHeld);
  EXPECT_EQ(live.Peak(), kHeld);
  EXPECT_FALSE(live.StartCountedThread(ThrowsWhenCopied{}));
  EXPECT_EQ(live.Count(), kHeld);
  {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
  }
  released.notify_all();
  EXPECT_TRUE(zeviq_test::WaitFor([&] { return live.Count() == 0; })) << live.Count();
  EXPECT_GE(live.Peak(), kHeld);
  live.RestartPeak();
  EXPECT_EQ(live.Peak(), 0);
}

}  // namespace
}  // namespace http_server
