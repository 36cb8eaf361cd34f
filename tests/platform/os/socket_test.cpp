// The socket routines over real sockets on 127.0.0.1.
#include "platform/os/socket.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace platform {
namespace {

// A connected pair: the server's end, accepted, and the client's end.
struct Connection {
  SocketHandle server = kInvalidSocket;
  int client = -1;
};

Connection Connect() {
  Connection c;
  SocketHandle listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(listener);
    return c;
  }
  c.client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (::connect(c.client, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
    c.server = AcceptConnection(listener).sock;
  ::close(listener);
  return c;
}

// Reads on the client until the server's side ends (true) or fails (false), within 60 s.
bool ReadToEnd(int sock, std::string& kept) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  char buffer[65536];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd wait{sock, POLLIN, 0};
    if (::poll(&wait, 1, 100) <= 0) continue;
    ssize_t n = ::recv(sock, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n == 0;
    kept.append(buffer, static_cast<std::size_t>(n));
  }
  return false;
}

TEST(DescriptorZero, NullDeviceTakesTheNumberOfARetiredDescriptor) {
  Connection c = Connect();
  ASSERT_GE(c.server, 0);
  ReplaceWithNullDevice(c.server);
  // The number stays taken, by /dev/null, and the connection has ended.
  char target[64] = {};
  ASSERT_GT(
      ::readlink(("/proc/self/fd/" + std::to_string(c.server)).c_str(), target, sizeof target - 1),
      0);
  EXPECT_STREQ(target, "/dev/null");
  std::string received;
  EXPECT_TRUE(ReadToEnd(c.client, received));
  ::close(c.server);
  ::close(c.client);
}

}  // namespace
}  // namespace platform
