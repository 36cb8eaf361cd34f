#include "platform/os/listen_wait.h"

#include <poll.h>

#include <cerrno>

namespace platform {

bool WaitForConnection(SocketHandle listenSock, std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + limit;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    // A shut-down listening socket reports a hang-up, a closed one an invalid descriptor:
    // both end the wait like a connection.
    pollfd wait{listenSock, POLLIN, 0};
    int ready = ::poll(&wait, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (ready < 0 && errno == EINTR) continue;
    return ready != 0;
  }
}

}  // namespace platform
