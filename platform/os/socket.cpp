#include "platform/os/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "platform/os/process_setup.h"

namespace platform {

SocketHandle CreateBoundSocket(uint16_t port) {
  int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) return kInvalidSocket;
  int on = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(port);
  if (::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int err = errno;
    ::close(sock);
    errno = err;
    return kInvalidSocket;
  }
  return sock;
}

int ListenSocket(SocketHandle sock, int backlog) { return ::listen(sock, backlog) == 0 ? 0 : -1; }

AcceptedConnection AcceptConnection(SocketHandle listenSock) {
  AcceptedConnection result;
  sockaddr_in peer{};
  for (int attempt = 0; attempt < 1000; ++attempt) {
    socklen_t peerLen = sizeof peer;
    int sock = ::accept4(listenSock, reinterpret_cast<sockaddr*>(&peer), &peerLen, SOCK_CLOEXEC);
    if (sock < 0 && errno == EINTR) continue;
    if (sock < 0) return result;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    result.sock = sock;
    result.peerAddress = text;
    return result;
  }
  return result;
}

void ReplaceWithNullDevice(SocketHandle sock) {
  // From the descriptor kept open: opening /dev/null now would fail just when descriptors
  // have run out, and that is when an accept can get 0. dup2 needs no free descriptor.
  int null = NullDeviceDescriptor();
  int placed = -1;
  if (null >= 0) {
    while ((placed = ::dup2(null, sock)) < 0 && (errno == EINTR || errno == EBUSY)) {
    }
  }
  if (placed != sock) ::close(sock);
}

bool HasUnreadBytes(SocketHandle sock) {
  int unread = 0;
  return ::ioctl(sock, FIONREAD, &unread) == 0 && unread > 0;
}

void ShutdownSending(SocketHandle sock) { ::shutdown(sock, SHUT_WR); }

namespace {

// The longest one poll may wait: its time-out is an int of milliseconds.
int PollWait(std::chrono::milliseconds wait) {
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, INT_MAX));
}

}  // namespace

void DrainAndClose(SocketHandle sock, const LingerLimits& limits) {
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> end;
  if (limits.total) end = Clock::now() + *limits.total;
  std::vector<char> dropped(65536);
  std::size_t left = limits.bytes;
  while (left > 0) {
    std::chrono::milliseconds wait = limits.silence;
    if (end) {
      auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(*end - Clock::now());
      if (rest.count() <= 0) break;
      wait = std::min(wait, rest);
    }
    pollfd ready{sock, POLLIN, 0};
    int count = ::poll(&ready, 1, PollWait(wait));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;  // silent for the whole wait, or the wait failed
    // Never more than the bound: bytes past it stay unread, so the close cuts the peer off.
    ssize_t n = ::recv(sock, dropped.data(), std::min(dropped.size(), left), MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) break;  // the peer has ended its side, or the connection failed
    left -= static_cast<std::size_t>(n);
  }
  ::close(sock);
}

int ShutdownAndClose(SocketHandle sock) {
  // On Linux close alone does not wake a thread blocked in accept on the socket.
  ::shutdown(sock, SHUT_RDWR);
  return ::close(sock) == 0 ? 0 : -1;
}

void CloseSocket(SocketHandle sock) {
  if (sock >= 0) ::close(sock);
}

long ReceiveSome(SocketHandle sock, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::recv(sock, buffer, size, 0);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}

namespace {

// How long a blocking receive on the socket waits for its first byte; zero waits without end.
bool SetReceiveTimeout(SocketHandle sock, std::chrono::microseconds wait) {
  timeval limit{.tv_sec = static_cast<time_t>(wait.count() / 1000000),
                .tv_usec = static_cast<suseconds_t>(wait.count() % 1000000)};
  return ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0;
}

}  // namespace

std::optional<long> ReceiveWithin(SocketHandle sock, char* buffer, std::size_t size,
                                  std::chrono::milliseconds silence) {
  // A receive with the socket's own time-out, not a poll before it: the thread waits inside
  // the receive, where the process's state shows what it waits for.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + silence;
  std::optional<long> result;
  for (;;) {
    // Rounded up, so the wait never ends before the bound. With nothing left, one look at
    // what has come already: a time-out of zero would wait for ever.
    const auto rest = std::chrono::ceil<std::chrono::microseconds>(end - Clock::now());
    const bool waits = rest.count() > 0;
    if (waits && !SetReceiveTimeout(sock, rest)) {
      result = -1;
      break;
    }
    ssize_t n = ::recv(sock, buffer, size, waits ? 0 : MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;  // the time left is taken again
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (waits) continue;  // the time-out ran out, or next to it: the next round tells
      break;
    }
    result = static_cast<long>(n);
    break;
  }
  // The socket's other receives wait without a bound, as before.
  const int error = errno;
  SetReceiveTimeout(sock, std::chrono::microseconds(0));
  errno = error;
  return result;
}

bool SendAll(SocketHandle sock, std::string_view bytes, SendFlush flush) {
  int flags = MSG_NOSIGNAL | (flush == SendFlush::kMoreFollows ? MSG_MORE : 0);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(sock, bytes.data() + sent, bytes.size() - sent, flags);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::string> LocalHostName() {
  char buffer[261] = {};
  if (::gethostname(buffer, sizeof buffer - 1) != 0) return std::nullopt;
  return std::string(buffer);
}

std::optional<HostEntry> LookUpHost(const std::string& name) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
    return std::nullopt;
  HostEntry entry;
  entry.officialName = found->ai_canonname != nullptr ? found->ai_canonname : name;
  char text[INET_ADDRSTRLEN] = {};
  auto* addr = reinterpret_cast<sockaddr_in*>(found->ai_addr);
  ::inet_ntop(AF_INET, &addr->sin_addr, text, sizeof text);
  entry.firstAddress = text;
  ::freeaddrinfo(found);
  return entry;
}

}  // namespace platform
