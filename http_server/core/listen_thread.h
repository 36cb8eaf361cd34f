// The listener: accepts connections, refuses unadmitted and blocked clients without a word,
// has every admitted connection counted on the console thread and starts its worker.
#pragma once

#include "platform/os/socket.h"

namespace http_server {

class TConsoleView;
class TServerCore;

// Whether an accept gave a connection: 0 counts as a failure, like a negative result. The
// server keeps descriptors 0 to 2 open, so an accepted socket is never 0 in practice.
bool IsAcceptedSocket(platform::SocketHandle sock);

class TListenThread {
 public:
  TListenThread(TServerCore& server, platform::SocketHandle listenSock);
  // Starts the loop on a detached thread that deletes the listener at its end; false when
  // no thread could be created.
  bool Start();
  // The loop, until the stop flag is found set. It waits for each connection at most a
  // second at a time: when none came, the server is idle, and once the workers of the last
  // connections have gone, the memory they freed is handed back to the system.
  void Execute();
  // Console thread: raises the hit counter. It needs nothing of the listener, which may have
  // ended by the time a queued count runs.
  static void UpdateHitCount(TConsoleView& view);

  platform::SocketHandle ListenSock;

 private:
  void AdmitConnection(const platform::AcceptedConnection& connection);
  void HandBackMemoryWhenIdle();
  TServerCore& server_;
  // Set by each connection accepted, cleared when free memory has been handed back.
  bool acceptedSinceHandBack_ = false;
};

}  // namespace http_server
