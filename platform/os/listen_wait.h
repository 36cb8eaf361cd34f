// The listener's wait for the next connection, with a time-out, so that it can tell an idle
// server from a busy one.
#pragma once

#include <chrono>

#include "platform/os/socket.h"

namespace platform {

// Waits until a connection is waiting on the listening socket, or the socket has been shut
// down, closed or failed (true: the accept that follows gives the connection or the failure);
// false when limit passed first.
bool WaitForConnection(SocketHandle listenSock, std::chrono::milliseconds limit);

}  // namespace platform
