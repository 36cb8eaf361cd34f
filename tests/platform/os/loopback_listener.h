// A listening socket on 127.0.0.1 on a port of the kernel's choice, for the socket tests.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/os/socket.h"

namespace platform {

struct LoopbackListener {
  explicit LoopbackListener(int backlog = 4) {
    sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof address;
    if (::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(sock, backlog) != 0 ||
        ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &len) != 0) {
      CloseSocket(sock);
      sock = kInvalidSocket;
    }
  }
  ~LoopbackListener() { CloseSocket(sock); }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // A client socket connected to the listener (not accepted yet); -1 when it cannot connect.
  int Connect() const {
    if (sock == kInvalidSocket) return -1;
    int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
      return client;
    ::close(client);
    return -1;
  }

  SocketHandle sock = kInvalidSocket;
  sockaddr_in address{};
};

}  // namespace platform
