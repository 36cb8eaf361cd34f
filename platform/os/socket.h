// POSIX sockets in the shape the server needs: blocking IPv4 stream sockets, sends that never
// raise SIGPIPE, and the host-name lookup of the console's figures.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

using SocketHandle = int;
inline constexpr SocketHandle kInvalidSocket = -1;

// A TCP socket bound to all local IPv4 addresses on the port, with SO_REUSEADDR so that a
// restart binds at once while old connections wait; kInvalidSocket (errno kept) on failure.
SocketHandle CreateBoundSocket(uint16_t port);
// listen(); 0 on success, as the platform's listen answers.
int ListenSocket(SocketHandle sock, int backlog);
// The largest listen backlog the system grants: listen() caps any larger value at
// net.core.somaxconn.
inline constexpr int kSystemMaxListenBacklog = 0x7FFFFFFF;

struct AcceptedConnection {
  SocketHandle sock = kInvalidSocket;
  std::string peerAddress;  // dotted IPv4 text
};
// One blocking accept (close-on-exec, retried on EINTR); sock is kInvalidSocket on failure.
AcceptedConnection AcceptConnection(SocketHandle listenSock);

// Closes an accepted descriptor that must not be handed out again: /dev/null takes its
// number in the same step (dup2 from NullDeviceDescriptor, so also when no descriptor is
// left), and the next accept gets another one. Closes it plainly only when no descriptor of
// /dev/null could be had at all.
void ReplaceWithNullDevice(SocketHandle sock);

// Wakes a thread blocked in accept or recv on the socket, then closes it; 0 on success.
int ShutdownAndClose(SocketHandle sock);
void CloseSocket(SocketHandle sock);

// True when bytes that nobody has read wait on the connection; one ioctl, no wait.
bool HasUnreadBytes(SocketHandle sock);
// Ends the sending side only: the peer reads the answer to its end, and may still send.
void ShutdownSending(SocketHandle sock);
// How much a lingering close reads of what the peer still sends: until it has been silent
// for silence, at most bytes in all, and, when total is given, at most that long.
struct LingerLimits {
  std::chrono::milliseconds silence;
  std::size_t bytes;
  std::optional<std::chrono::milliseconds> total;
};
// The second half of a lingering close, after ShutdownSending: reads and drops what still
// comes until the peer ends its side, falls silent or a limit is reached, then closes.
// Closing with unread bytes would send a reset, which makes the peer drop the answer it has
// not yet read; a peer that sends more than the bytes bound gets that reset.
void DrainAndClose(SocketHandle sock, const LingerLimits& limits);

// One blocking receive of at most size bytes, retried on EINTR; the count, 0 at the end of
// the stream, negative on failure.
long ReceiveSome(SocketHandle sock, char* buffer, std::size_t size);
// ReceiveSome that waits at most silence for the first byte: nothing when the peer sent
// nothing (and did not end its side) for all that time. A signal does not restart the wait.
// The socket is left without a receive time-out.
std::optional<long> ReceiveWithin(SocketHandle sock, char* buffer, std::size_t size,
                                  std::chrono::milliseconds silence);
// Sends every byte, retrying on EINTR and short sends; false when a send fails. The peer may
// have gone: a send never raises SIGPIPE. moreFollows tells the kernel another send follows.
enum class SendFlush { kNow, kMoreFollows };
bool SendAll(SocketHandle sock, std::string_view bytes, SendFlush flush = SendFlush::kNow);

// The local host name, or nothing when it cannot be read.
std::optional<std::string> LocalHostName();
struct HostEntry {
  std::string officialName;
  std::string firstAddress;  // dotted IPv4 text
};
// The IPv4 lookup of a host name, or nothing when it does not resolve.
std::optional<HostEntry> LookUpHost(const std::string& name);

}  // namespace platform
