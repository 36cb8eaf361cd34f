// The listener's wait over real sockets on 127.0.0.1: it ends with a connection waiting, with
// the socket shut down or closed while it waits, and at its limit when nothing comes.
#include "platform/os/listen_wait.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "tests/platform/os/loopback_listener.h"

namespace platform {
namespace {

using std::chrono::milliseconds;

using Listener = LoopbackListener;

TEST(WaitForConnection, EndsAtItsLimitWhenNothingComes) {
  Listener listener;
  ASSERT_NE(listener.sock, kInvalidSocket);
  EXPECT_FALSE(WaitForConnection(listener.sock, milliseconds(50)));
}

TEST(WaitForConnection, EndsWithAConnectionWaiting) {
  Listener listener;
  ASSERT_NE(listener.sock, kInvalidSocket);
  int client = listener.Connect();
  ASSERT_GE(client, 0);
  EXPECT_TRUE(WaitForConnection(listener.sock, milliseconds(30000)));
  AcceptedConnection accepted = AcceptConnection(listener.sock);
  EXPECT_NE(accepted.sock, kInvalidSocket);
  CloseSocket(accepted.sock);
  ::close(client);
}

// The server's stop shuts the listening socket down and closes it from the console thread
// while the listener waits: the wait must end then, not at its limit.
TEST(WaitForConnection, EndsWhenTheSocketIsShutDownWhileItWaits) {
  Listener listener;
  ASSERT_NE(listener.sock, kInvalidSocket);
  std::future<bool> waited = std::async(
      std::launch::async, [&] { return WaitForConnection(listener.sock, milliseconds(60000)); });
  EXPECT_EQ(waited.wait_for(milliseconds(100)), std::future_status::timeout);
  ::shutdown(listener.sock, SHUT_RDWR);
  EXPECT_TRUE(waited.get());
  // The accept that follows reports the failure, as the listener's loop expects.
  EXPECT_EQ(AcceptConnection(listener.sock).sock, kInvalidSocket);
}

TEST(WaitForConnection, EndsAtOnceOnAClosedSocket) {
  Listener listener;
  ASSERT_NE(listener.sock, kInvalidSocket);
  CloseSocket(listener.sock);
  EXPECT_TRUE(WaitForConnection(listener.sock, milliseconds(60000)));
  listener.sock = kInvalidSocket;
}

}  // namespace
}  // namespace platform
