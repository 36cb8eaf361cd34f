// The listener: accepts connections, refuses unadmitted and blocked clients without a word,
// has every admitted connection counted on the console thread and starts its worker.
#pragma once

#include <chrono>

#include "platform/os/heap.h"
#include "platform/os/socket.h"

namespace http_server {

class TConsoleView;
class TServerCore;

// Whether an accept gave a connection: 0 counts as a failure, like a negative result. The
// server keeps descriptors 0 to 2 open, so an accepted socket is never 0 in practice.
bool IsAcceptedSocket(platform::SocketHandle sock);

// What the listener knows when it decides whether to hand the heap's free memory back.
struct THandBackFigures {
  bool waitTimedOut = false;  // no connection came during the last wait
  bool acceptedSinceHandBack = false;
  int live = 0;  // workers alive now
  int peak = 0;  // the most alive at once since the last hand-back
  std::chrono::milliseconds sinceHandBack{0};
};
// When a burst's workers have gone the heap keeps what they freed. It goes back once the
// server is idle (a wait without a connection, after connections came, with no worker left),
// and also while clients keep coming or a few stay connected: when the live workers have
// fallen far below their peak since the last hand-back, at most once a second.
bool HandBackIsDue(const THandBackFigures& figures);

class TListenThread {
 public:
  // handBack is the hand-back of free heap memory that the listener starts when it is due;
  // tests give a stand-in.
  TListenThread(TServerCore& server, platform::SocketHandle listenSock,
                void (*handBack)() = platform::HandBackFreeHeapMemory);
  // Starts the loop on a detached thread that deletes the listener at its end; false when
  // no thread could be created.
  bool Start();
  // The loop, until the stop flag is found set. It waits for each connection at most a
  // second at a time, and after each wait hands the memory that gone workers freed back to
  // the system when HandBackIsDue says so.
  void Execute();
  // Console thread: raises the hit counter. It needs nothing of the listener, which may have
  // ended by the time a queued count runs.
  static void UpdateHitCount(TConsoleView& view);

  platform::SocketHandle ListenSock;

 private:
  enum class AcceptOutcome { kGoOn, kStop };
  AcceptOutcome AcceptOne();
  void AdmitConnection(const platform::AcceptedConnection& connection);
  void HandBackMemoryWhenDue(bool waitTimedOut);
  TServerCore& server_;
  void (*handBack_)();
  // Set by each connection accepted, cleared when free memory has been handed back.
  bool acceptedSinceHandBack_ = false;
  std::chrono::steady_clock::time_point lastHandBack_ = std::chrono::steady_clock::now();
};

}  // namespace http_server
