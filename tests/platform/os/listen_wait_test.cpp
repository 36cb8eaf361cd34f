// The listener's wait over real sockets on 127.0.0.1: it ends with a connection waiting, with
// the socket shut down or closed while it waits, and at its limit when nothing comes.
#include "platform/os/listen_wait.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>

namespace platform {
namespace {

using std::chrono::milliseconds;

// A listening socket on 127.0.0.1 and the address a client connects to.
struct Listener {
  Listener() {
    sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof address;
    if (::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(sock, 4) != 0 ||
        ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &len) != 0) {
      ::close(sock);
      sock = kInvalidSocket;
    }
  }
  ~Listener() { CloseSocket(sock); }
  SocketHandle sock = kInvalidSocket;
  sockaddr_in address{};
};

TEST(WaitForConnection, EndsAtItsLimitWhenNothingComes) {
  Listener listener;
  ASSERT_NE(listener.sock, kInvalidSocket);
  EXPECT_FALSE(WaitForConnection(listener.sock, milliseconds(50)));
}

TEST(WaitForConnection, EndsWithAConnectionWaiting) {
  Listener listener;
  ASSERT_NE(listener.sock, kInvalidSocket);
  int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(
      ::connect(client, reinterpret_cast<sockaddr*>(&listener.address), sizeof listener.address),
      0);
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
