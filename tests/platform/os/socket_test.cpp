// The lingering close over real sockets on 127.0.0.1: what the peer still sends is read off,
// the answer before it arrives whole, and a peer that sends past the bytes bound or never
// stops is cut. A receive with a silence bound returns what comes in time, the peer's end,
// and nothing once the peer has been silent for the bound.
#include "platform/os/socket.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "tests/platform/os/loopback_listener.h"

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
  LoopbackListener listener(1);
  c.client = listener.Connect();
  if (c.client >= 0) c.server = AcceptConnection(listener.sock).sock;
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
    // Bounded by the body alone: it is read to its last byte, and then the close follows.
    DrainAndClose(c.server,
                  {.silence = std::chrono::seconds(30), .bytes = body.size(), .total = {}});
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
    DrainAndClose(c.server, {.silence = std::chrono::hours(1), .bytes = SIZE_MAX, .total = {}});
    ::close(c.client);
  }
  {
    // A peer that stays silent but keeps its connection is closed after the silence.
    Connection c = Connect();
    ASSERT_GE(c.server, 0);
    ShutdownSending(c.server);
    DrainAndClose(c.server, {.silence = milliseconds(100), .bytes = SIZE_MAX, .total = {}});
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
      DrainAndClose(
          c.server,
          {.silence = std::chrono::hours(1), .bytes = SIZE_MAX, .total = milliseconds(300)});
    });
    EXPECT_TRUE(SendUntilCut(c.client, std::size_t{1} << 40));
    server.join();
    ::close(c.client);
  }
}

// How the server's side ended, as the client's socket tells within 2 s: "end" when only the
// end of the server's sending came, "reset" when a reset followed it.
std::string HowItEnded(int sock) {
  tcp_info info{};
  for (int i = 0; i < 200; ++i) {
    socklen_t len = sizeof info;
    if (::getsockopt(sock, IPPROTO_TCP, TCP_INFO, &info, &len) != 0) return "no state";
    if (info.tcpi_state == TCP_CLOSE) return "reset";
    std::this_thread::sleep_for(milliseconds(10));
  }
  return info.tcpi_state == TCP_CLOSE_WAIT ? "end" : "state " + std::to_string(info.tcpi_state);
}

// The server's receive queue holds count bytes, within 30 s.
bool WaitUnread(SocketHandle sock, int count) {
  int unread = 0;
  for (int i = 0; i < 3000; ++i) {
    if (::ioctl(sock, FIONREAD, &unread) == 0 && unread >= count) return unread == count;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return false;
}

TEST(LingeringClose, EndsOnceTheBytesBoundHasBeenRead) {
  constexpr std::size_t kBound = 40000;
  // Exactly the bound: the close follows without waiting for a silence, and it is clean.
  // One byte more: the drain leaves it unread, so the close cuts the peer off with a reset.
  const std::pair<std::size_t, std::string> cases[] = {{kBound, "end"}, {kBound + 1, "reset"}};
  for (const auto& [sent, ending] : cases) {
    Connection c = Connect();
    ASSERT_GE(c.server, 0);
    ASSERT_TRUE(SendAll(c.client, std::string(sent, 'x')));
    ASSERT_TRUE(WaitUnread(c.server, static_cast<int>(sent)));
    std::promise<void> drained;
    std::future<void> done = drained.get_future();
    std::thread server([&] {
      ShutdownSending(c.server);
      DrainAndClose(c.server, {.silence = std::chrono::hours(1), .bytes = kBound, .total = {}});
      drained.set_value();
    });
    const bool ended = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(ended) << sent << " bytes: no close after the bound";
    if (ended) {
      EXPECT_EQ(HowItEnded(c.client), ending) << sent;
    }
    ::close(c.client);  // ends a drain that is still waiting
    server.join();
  }
}

using Clock = std::chrono::steady_clock;

TEST(ReceiveWithin, ReturnsBytesThatComeInTime) {
  Connection c = Connect();
  ASSERT_GE(c.server, 0);
  // Bytes already waiting, and bytes that come part-way through the bound.
  ASSERT_EQ(::send(c.client, "abc", 3, 0), 3);
  char buffer[16];
  std::optional<long> got = ReceiveWithin(c.server, buffer, sizeof buffer, milliseconds(5000));
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(*got)), "abc");
  std::thread late([&] {
    std::this_thread::sleep_for(milliseconds(300));
    ::send(c.client, "de", 2, 0);
  });
  const auto start = Clock::now();
  got = ReceiveWithin(c.server, buffer, sizeof buffer, milliseconds(5000));
  late.join();
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(*got)), "de");
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(4)) << "the bytes ended the wait";
  CloseSocket(c.server);
  ::close(c.client);
}

TEST(ReceiveWithin, ASilencePastTheBoundReturnsNothingPromptly) {
  Connection c = Connect();
  ASSERT_GE(c.server, 0);
  char buffer[16];
  const auto start = Clock::now();
  std::optional<long> got = ReceiveWithin(c.server, buffer, sizeof buffer, milliseconds(300));
  const auto waited = Clock::now() - start;
  EXPECT_FALSE(got) << *got;
  EXPECT_GE(waited, milliseconds(300));
  EXPECT_LT(waited, milliseconds(2300));
  // The connection is still usable: the bytes sent afterwards are received.
  ASSERT_EQ(::send(c.client, "x", 1, 0), 1);
  got = ReceiveWithin(c.server, buffer, sizeof buffer, milliseconds(5000));
  EXPECT_EQ(got, std::optional<long>(1));
  CloseSocket(c.server);
  ::close(c.client);
}

void NoteSignal(int) {}

TEST(ReceiveWithin, SignalsDuringTheWaitDoNotRestartTheBound) {
  Connection c = Connect();
  ASSERT_GE(c.server, 0);
  // A handler without SA_RESTART, so every signal breaks the poll with EINTR.
  struct sigaction action {
  }, previous{};
  action.sa_handler = NoteSignal;
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
  std::atomic<bool> done{false};
  std::optional<long> got = 1;
  std::thread receiver([&] {
    char buffer[16];
    got = ReceiveWithin(c.server, buffer, sizeof buffer, milliseconds(500));
    done = true;
  });
  // A signal every 50 ms, far more often than the bound: a wait restarted by each never ends.
  const auto start = Clock::now();
  while (!done && Clock::now() - start < std::chrono::seconds(10)) {
    ::pthread_kill(receiver.native_handle(), SIGUSR1);
    std::this_thread::sleep_for(milliseconds(50));
  }
  const auto waited = Clock::now() - start;
  receiver.join();
  ::sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_FALSE(got);
  EXPECT_LT(waited, std::chrono::seconds(3));
  CloseSocket(c.server);
  ::close(c.client);
}

TEST(ReceiveWithin, APeerThatEndsItsSideGivesZeroAtOnce) {
  // The peer ends its side before the receive, and while it waits.
  for (milliseconds before : {milliseconds(0), milliseconds(300)}) {
    SCOPED_TRACE(before.count());
    Connection c = Connect();
    ASSERT_GE(c.server, 0);
    std::thread peer([&] {
      std::this_thread::sleep_for(before);
      ::shutdown(c.client, SHUT_WR);
    });
    if (before.count() == 0) peer.join();
    char buffer[16];
    const auto start = Clock::now();
    std::optional<long> got = ReceiveWithin(c.server, buffer, sizeof buffer, std::chrono::hours(1));
    if (peer.joinable()) peer.join();
    EXPECT_EQ(got, std::optional<long>(0));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    CloseSocket(c.server);
    ::close(c.client);
  }
}

}  // namespace
}  // namespace platform
