// Connections accepted while descriptor 0 is free, with the server core in this process: the
// connection that lands on 0 is dropped as the accept rule says, and none after it is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "in_process_server.h"

namespace {

std::string TargetOf(int fd) {
  char target[PATH_MAX] = {};
  ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// Connects a socket made beforehand, sends a GET and reads until the server closes.
zeviq_test::RawReply ExchangeOn(int sock, uint16_t port, const std::string& target) {
  zeviq_test::RawReply reply;
  sockaddr_in addr = zeviq_test::LoopbackAddress("127.0.0.1", port);
  if (::connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return reply;
  if (!zeviq_test::SendEverything(sock, zeviq_test::GetRequest(target))) return reply;
  reply.connected = true;
  ::shutdown(sock, SHUT_WR);
  zeviq_test::ReadUntilClosed(sock, reply, std::chrono::seconds(30));
  return reply;
}

TEST(DescriptorZero, AConnectionAcceptedAsZeroLeavesTheNextOnesAnswered) {
  // Descriptor 0 is open while the server starts, so the listening socket is not 0.
  if (::fcntl(0, F_GETFD) == -1) {
    ASSERT_EQ(::open("/dev/null", O_RDONLY), 0);
  }
  host_test::InProcessServer server(build_config::kPhpInterpreter);
  ASSERT_TRUE(server.Listening());
  // The clients' sockets are made while 0 is taken, so that none of them becomes 0.
  std::vector<int> clients;
  for (int i = 0; i < 24; ++i) clients.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int kept = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
  ASSERT_GE(kept, 0);
  ASSERT_EQ(::close(0), 0);

  const std::string answer =
      "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 11\r\nContent:\r\n\r\n"
      "<p>home</p>";
  // Whatever the process opens next may take 0 for a while (a worker's file, say); the first
  // connection accepted as 0 is dropped as a failed accept, and /dev/null then holds 0.
  std::size_t next = 0;
  int dropped = 0;
  for (; next + 3 < clients.size() && TargetOf(0) != "/dev/null"; ++next) {
    zeviq_test::RawReply reply = ExchangeOn(clients[next], server.Port(), "/index.htm");
    EXPECT_TRUE(reply.closed);
    if (reply.bytes.empty()) {
      ++dropped;
    } else {
      EXPECT_EQ(reply.bytes, answer);
    }
  }
  ASSERT_EQ(TargetOf(0), "/dev/null") << "no connection accepted as 0 was retired";
  EXPECT_EQ(dropped, 1);
  for (; next < clients.size(); ++next)
    EXPECT_EQ(ExchangeOn(clients[next], server.Port(), "/index.htm").bytes, answer) << next;

  for (int sock : clients) ::close(sock);
  ::dup2(kept, 0);
  ::close(kept);
}

}  // namespace
