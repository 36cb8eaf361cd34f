/*
 * Implements the host test helpers: copying built files into the served folder, resolving real
 * paths, a look at /proc/<pid>/maps for mapped libraries, and SteppedClient, a blocking TCP client
 * on the loopback address. SteppedClient holds one socket descriptor, which is -1 after a failed
 * connect or once it is closed. Every method checks it first, so after a failed connect Send
 * returns false and the read methods return empty replies. A test sends in one or more steps, may
 * read part of the answer, then ends with Finish, ReadToEnd or Reset.
 */
#include "host_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace host_test {

// std::filesystem::copy_file throws on failure, so a missing built file ends the test with an
// exception. overwrite_existing lets a test copy over a name it already copied.
void CopyInto(const std::string& from, const std::string& folder, const std::string& name) {
  std::filesystem::copy_file(from, folder + "/" + name,
                             std::filesystem::copy_options::overwrite_existing);
}

// A plain substring search over the maps text, so it also matches a longer mapped path that
// contains the given one.
bool ProcessMaps(pid_t pid, const std::string& path) {
  std::string maps = zeviq_test::ReadFile("/proc/" + std::to_string(pid) + "/maps");
  return maps.find(path) != std::string::npos;
}

// If realpath fails, such as for a path that does not exist, the path comes back unchanged.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// SOCK_CLOEXEC keeps the socket out of child processes the test program starts. If connect fails,
// the socket is closed and sock_ becomes -1.
SteppedClient::SteppedClient(uint16_t port) {
  sock_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr = zeviq_test::LoopbackAddress("127.0.0.1", port);
  if (sock_ >= 0 && ::connect(sock_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(sock_);
    sock_ = -1;
  }
}

SteppedClient::~SteppedClient() {
  if (sock_ >= 0) ::close(sock_);
}

bool SteppedClient::Send(const std::string& bytes) {
  return sock_ >= 0 && zeviq_test::SendEverything(sock_, bytes);
}

// poll waits in 100 ms slices so the 30 s deadline is checked even when nothing arrives. EINTR is
// retried, and a close (0) or an error ends the loop. Each recv takes up to 64 KiB, so the result
// can be longer than count.
std::string SteppedClient::ReadAtLeast(std::size_t count) {
  std::string bytes;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  char buffer[65536];
  while (sock_ >= 0 && bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
    pollfd wait{sock_, POLLIN, 0};
    if (::poll(&wait, 1, 100) <= 0) continue;
    ssize_t n = ::recv(sock_, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

// SO_LINGER with a zero timeout makes close send a reset instead of a FIN, so the server's pending
// receive fails with a connection reset.
void SteppedClient::Reset() {
  if (sock_ < 0) return;
  linger immediate{1, 0};
  ::setsockopt(sock_, SOL_SOCKET, SO_LINGER, &immediate, sizeof immediate);
  ::close(sock_);
  sock_ = -1;
}

// SHUT_WR tells the server the request has ended while the answer can still be read. connected is
// set only here, which tells a reply from a client that never connected apart from an empty
// answer.
zeviq_test::RawReply SteppedClient::Finish() {
  zeviq_test::RawReply reply;
  if (sock_ < 0) return reply;
  reply.connected = true;
  ::shutdown(sock_, SHUT_WR);
  zeviq_test::ReadUntilClosed(sock_, reply, std::chrono::seconds(30));
  return reply;
}

// Unlike Finish, this leaves the sending side open, for a server that must close first.
zeviq_test::RawReply SteppedClient::ReadToEnd() {
  zeviq_test::RawReply reply;
  if (sock_ < 0) return reply;
  reply.connected = true;
  zeviq_test::ReadUntilClosed(sock_, reply, std::chrono::seconds(30));
  return reply;
}

}  // namespace host_test
