// The listener on a real socket on 127.0.0.1, with a stand-in for the hand-back of free heap
// memory that holds on until the test lets it go.
#include "http_server/core/listen_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "http_server/core/server_core.h"
#include "platform/base/text.h"
#include "platform/os/socket.h"
#include "recording_console.h"
#include "zeviq_test_support.h"

namespace http_server {
namespace {

// A hand-back that runs until Release, or for at most kLongest: one run on the listener's
// own thread would keep the listener from accepting all that while.
class SlowHandBack {
 public:
  static constexpr std::chrono::seconds kLongest{10};

  static void Run() {
    started_.store(true);
    std::unique_lock<std::mutex> lock(mutex_);
    released_.wait_for(lock, kLongest, [] { return release_; });
    finished_.store(true);
  }
  static void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    release_ = true;
    released_.notify_all();
  }
  static bool Started() { return started_.load(); }
  static bool Finished() { return finished_.load(); }

 private:
  static inline std::atomic<bool> started_{false};
  static inline std::atomic<bool> finished_{false};
  static inline std::mutex mutex_;
  static inline std::condition_variable released_;
  static inline bool release_ = false;
};

TEST(ListenThread, AnswersWhileTheHandBackOfFreeMemoryRuns) {
  zeviq_test::TempFolder temp;
  const std::string previousFolder = text::fs_path::GetCurrentDir();
  ASSERT_TRUE(text::fs_path::SetCurrentDir(temp.Path()));
  const std::string page = temp.Path() + "/index.htm";
  zeviq_test::WriteFile(page, "<p>home</p>");
  // Workers may still be ending after their answer: what they use is never destroyed.
  static auto* console = new RecordingConsole;
  static auto* server = new TServerCore(*console, *console);
  TServerState& state = server->State();
  state.SetAppDir(temp.Path() + "/");
  state.SetMainPagePath(page);
  state.SetSupportTypes(platform::StringList{".HTM  - text/html  "});

  const uint16_t port = zeviq_test::FreePort();
  const platform::SocketHandle sock = platform::CreateBoundSocket(port);
  ASSERT_NE(sock, platform::kInvalidSocket);
  ASSERT_EQ(platform::ListenSocket(sock, platform::kSystemMaxListenBacklog), 0);
  auto* listener = new TListenThread(*server, sock, SlowHandBack::Run);
  ASSERT_TRUE(listener->Start());

  // One answered connection, then a second without one and no worker left: the hand-back
  // is due.
  const zeviq_test::RawReply before =
      zeviq_test::Exchange(port, zeviq_test::GetRequest("/index.htm"));
  ASSERT_NE(before.bytes.find("<p>home</p>"), std::string::npos) << before.bytes;
  ASSERT_TRUE(zeviq_test::WaitFor(SlowHandBack::Started, std::chrono::seconds(10)));

  const zeviq_test::RawReply during = zeviq_test::Exchange(
      port, zeviq_test::GetRequest("/index.htm"), {.bound = std::chrono::seconds(5)});
  const bool handBackWasRunning = !SlowHandBack::Finished();
  SlowHandBack::Release();
  EXPECT_NE(during.bytes.find("<p>home</p>"), std::string::npos);
  EXPECT_TRUE(during.closed);
  EXPECT_TRUE(handBackWasRunning) << "the answer came only once the hand-back had ended";

  state.SetServerStopping(true);
  platform::ShutdownAndClose(sock);
  text::fs_path::SetCurrentDir(previousFolder);
}

}  // namespace
}  // namespace http_server
