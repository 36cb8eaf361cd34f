// Connections accepted while descriptor 0 is free, with the server core in this process: the
// connection that lands on 0 is dropped as the accept rule says, and none after it is, also
// when it lands there because no other descriptor is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "in_process_server.h"
#include "platform/os/process_setup.h"
#include "tests/support/used_up_descriptors.h"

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

// A socket whose connections come from the loopback address given.
int SocketFrom(const std::string& address) {
  int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from = zeviq_test::LoopbackAddress(address, 0);
  if (sock >= 0 && ::bind(sock, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
    ::close(sock);
    return -1;
  }
  return sock;
}

const std::string kAnswer =
    "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 11\r\nContent:\r\n\r\n"
    "<p>home</p>";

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
      EXPECT_EQ(reply.bytes, kAnswer);
    }
  }
  ASSERT_EQ(TargetOf(0), "/dev/null") << "no connection accepted as 0 was retired";
  EXPECT_EQ(dropped, 1);
  for (; next < clients.size(); ++next)
    EXPECT_EQ(ExchangeOn(clients[next], server.Port(), "/index.htm").bytes, kAnswer) << next;

  for (int sock : clients) ::close(sock);
  ::dup2(kept, 0);
  ::close(kept);
}

TEST(DescriptorZero, AConnectionAcceptedAsZeroWhenNoDescriptorIsLeftLeavesTheNextOnesAnswered) {
  // As the program does first: 0 to 2 are open, and so is a descriptor of /dev/null.
  platform::EnsureStandardHandles();
  host_test::InProcessServer server(build_config::kPhpInterpreter);
  ASSERT_TRUE(server.Listening());
  // The listener closes connections from a blocked address itself, without a worker.
  server.Core().State().AppendHakerAddr("127.0.0.2");
  std::vector<int> refused, clients;
  for (int i = 0; i < 8; ++i) refused.push_back(SocketFrom("127.0.0.2"));
  for (int i = 0; i < 3; ++i) clients.push_back(SocketFrom("127.0.0.1"));
  const int kept = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
  ASSERT_GE(kept, 0);
  {
    zeviq_test::UsedUpDescriptors usedUp;
    ASSERT_TRUE(zeviq_test::UsedUpDescriptors::NoneLeft());
    ASSERT_EQ(::close(0), 0);
    // A connection gets the lowest number free when the listener accepts it, or when the
    // listener began to wait (kernels differ): each number freed by a refused connection is
    // taken at once, until the listener gets 0, the last one free. Dropped there, it leaves
    // /dev/null on 0 although no descriptor can be opened.
    std::vector<int> taken;
    for (std::size_t i = 0; i < refused.size() && TargetOf(0) != "/dev/null"; ++i) {
      EXPECT_EQ(ExchangeOn(refused[i], server.Port(), "/index.htm").bytes, "");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      for (int fd; TargetOf(0) != "/dev/null" && (fd = ::fcntl(kept, F_DUPFD_CLOEXEC, 0)) >= 0;) {
        if (fd == 0) {  // 0 is free: the next refused connection is to get it
          ::close(fd);
          break;
        }
        taken.push_back(fd);
      }
    }
    ASSERT_EQ(TargetOf(0), "/dev/null") << "no connection accepted as 0 was retired";
    for (int fd : taken) ::close(fd);
  }
  // Descriptors are to spare again: the next connections are answered.
  for (int sock : clients)
    EXPECT_EQ(ExchangeOn(sock, server.Port(), "/index.htm").bytes, kAnswer) << sock;

  for (int sock : refused) ::close(sock);
  for (int sock : clients) ::close(sock);
  ::dup2(kept, 0);
  ::close(kept);
}

}  // namespace
