// The lingering close over real sockets on 127.0.0.1: what the peer still sends is read off,
// the answer before it arrives whole, and a peer that never stops is cut at the bound.
#include "platform/os/socket.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace platform {
namespace {

using std::chrono::milliseconds;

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

// Sends blocks until a send fails (the server cut the connection) or limit bytes went out.
bool SendUntilCut(int sock, std::size_t limit) {
  const std::string block(65536, 'x');
  for (std::size_t sent = 0; sent < limit; sent += block.size())
    if (::send(sock, block.data(), block.size(), MSG_NOSIGNAL) <= 0) return true;
  return false;
}

TEST(LingeringClose, UnreadBytesAreSeenWithoutWaiting) {
  Connection c = Connect();
  ASSERT_GE(c.server, 0);
  EXPECT_FALSE(HasUnreadBytes(c.server));
  ASSERT_EQ(::send(c.client, "abc", 3, 0), 3);
  for (int i = 0; i < 6000 && !HasUnreadBytes(c.server); ++i)
    std::this_thread::sleep_for(milliseconds(10));
  EXPECT_TRUE(HasUnreadBytes(c.server));
  char buffer[3];
  ASSERT_EQ(ReceiveSome(c.server, buffer, sizeof buffer), 3);
  EXPECT_FALSE(HasUnreadBytes(c.server));
  CloseSocket(c.server);
  ::close(c.client);
}

TEST(LingeringClose, APeerStillSendingGetsTheWholeAnswer) {
  Connection c = Connect();
  ASSERT_GE(c.server, 0);
  const std::string body(8u << 20, 'b');
  const std::string answer(10000, 'a');
  // The server answers without reading what the client sends, as to a refused body.
  std::thread server([&] {
    SendAll(c.server, answer);
    ShutdownSending(c.server);
    DrainAndClose(c.server, {std::chrono::seconds(30), std::chrono::seconds(60)});
  });
  EXPECT_TRUE(SendAll(c.client, body)) << "the client's body is taken to its end";
  std::string received;
  EXPECT_TRUE(ReadToEnd(c.client, received));
  EXPECT_TRUE(received == answer) << received.size();
  ::close(c.client);
  server.join();
}

TEST(LingeringClose, EndsAtThePeersEndAtASilenceAndAtTheTotalBound) {
  {
    // The peer ends its side: the close follows at once, however long the limits.
    Connection c = Connect();
    ASSERT_GE(c.server, 0);
    ShutdownSending(c.server);
    ::shutdown(c.client, SHUT_WR);
    DrainAndClose(c.server, {std::chrono::hours(1), std::chrono::hours(1)});
    ::close(c.client);
  }
  {
    // A peer that stays silent but keeps its connection is closed after the silence.
    Connection c = Connect();
    ASSERT_GE(c.server, 0);
    ShutdownSending(c.server);
    DrainAndClose(c.server, {milliseconds(100), std::chrono::hours(1)});
    std::string received;
    EXPECT_TRUE(ReadToEnd(c.client, received));
    ::close(c.client);
  }
  {
    // A peer that never stops sending is cut at the total bound.
    Connection c = Connect();
    ASSERT_GE(c.server, 0);
    std::thread server([&] {
      ShutdownSending(c.server);
      DrainAndClose(c.server, {std::chrono::hours(1), milliseconds(300)});
    });
    EXPECT_TRUE(SendUntilCut(c.client, std::size_t{1} << 40));
    server.join();
    ::close(c.client);
  }
}

}  // namespace
}  // namespace platform
