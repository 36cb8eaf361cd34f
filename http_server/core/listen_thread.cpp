#include "http_server/core/listen_thread.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <new>

#include "http_server/core/server_core.h"
#include "http_server/core/user_access_item.h"
#include "platform/base/date_time.h"
#include "platform/os/heap.h"
#include "platform/os/listen_wait.h"
#include "platform/os/thread.h"

namespace http_server {

namespace {

// A wait this long without a connection counts as the server being idle.
constexpr std::chrono::seconds kIdleWait{1};
// The hand-back walks the whole heap: while clients come, it runs at most this often.
constexpr std::chrono::seconds kHandBackInterval{1};
// How far below their peak the live workers must have fallen for a hand-back while clients
// come: by this many workers, and to at most half the peak. A few dozen workers hold some
// MiB; a steady load whose count only wavers never falls by half.
constexpr int kFallenWorkers = 64;

}  // namespace

bool IsAcceptedSocket(platform::SocketHandle sock) { return sock > 0; }

bool HandBackIsDue(const THandBackFigures& f) {
  if (f.waitTimedOut && f.acceptedSinceHandBack && f.live == 0) return true;
  return f.sinceHandBack >= kHandBackInterval && f.peak - f.live >= kFallenWorkers &&
         f.live <= f.peak / 2;
}

TListenThread::TListenThread(TServerCore& server, platform::SocketHandle listenSock,
                             void (*handBack)())
    : ListenSock(listenSock), server_(server), handBack_(handBack) {}

bool TListenThread::Start() {
  return platform::StartDetachedThread([this] {
    Execute();
    delete this;
  });
}

void TListenThread::UpdateHitCount(TConsoleView& view) { view.IncHits(); }

void TListenThread::Execute() {
  TServerState& state = server_.State();
  while (!state.ServerStopping()) {
    const bool came = platform::WaitForConnection(ListenSock, kIdleWait);
    if (came && AcceptOne() == AcceptOutcome::kStop) break;
    // Also after a connection: a server whose clients never pause must hand back too.
    HandBackMemoryWhenDue(!came);
  }
}

TListenThread::AcceptOutcome TListenThread::AcceptOne() {
  TServerState& state = server_.State();
  platform::AcceptedConnection connection = platform::AcceptConnection(ListenSock);
  if (!IsAcceptedSocket(connection.sock)) {
    // A descriptor of 0 is a connection all the same. Closed, 0 would be free again and
    // every later accept would get it too: /dev/null takes the number instead.
    if (connection.sock == 0) {
      platform::ReplaceWithNullDevice(connection.sock);
    } else if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
      // Out of descriptors: give running workers a moment to free some instead of spinning.
      ::usleep(10000);
    }
    return AcceptOutcome::kGoOn;
  }
  if (state.ServerStopping()) {
    platform::CloseSocket(connection.sock);
    return AcceptOutcome::kStop;
  }
  acceptedSinceHandBack_ = true;
  try {
    AdmitConnection(connection);
  } catch (...) {
    // The listener goes on whatever happened to one connection.
  }
  return AcceptOutcome::kGoOn;
}

void TListenThread::HandBackMemoryWhenDue(bool waitTimedOut) {
  TLiveWorkers& live = server_.State().LiveWorkers();
  const auto now = std::chrono::steady_clock::now();
  const THandBackFigures figures{
      .waitTimedOut = waitTimedOut,
      .acceptedSinceHandBack = acceptedSinceHandBack_,
      .live = live.Count(),
      .peak = live.Peak(),
      .sinceHandBack = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastHandBack_)};
  if (!HandBackIsDue(figures)) return;
  // On a thread of its own, so the listener goes on accepting. The requests that allocate
  // meanwhile still wait for the arena the hand-back holds: after a burst, one request may be
  // held up for a fraction of a second, the price of giving the burst's memory back.
  if (!platform::StartHandingBackFreeHeapMemory(handBack_)) return;
  acceptedSinceHandBack_ = false;
  lastHandBack_ = now;
  live.RestartPeak();
}

void TListenThread::AdmitConnection(const platform::AcceptedConnection& connection) {
  TServerState& state = server_.State();
  std::string acceptTime = platform::FormatAcceptTime(std::time(nullptr));
  if (!state.IsAdmitted(connection.peerAddress) || state.IsHakerUser(connection.peerAddress)) {
    platform::CloseSocket(connection.sock);
    return;
  }
  auto* worker = new (std::nothrow) TUserAccessItem(server_);
  if (worker == nullptr) {
    platform::CloseSocket(connection.sock);
    return;
  }
  worker->SelfHandle = worker;
  worker->UserInfo.Sock = connection.sock;
  worker->UserInfo.RemoteAddr = connection.peerAddress;
  worker->UserInfo.AcceptTime = acceptTime;
  // The count goes up on the console thread before the worker's log step, which is queued
  // behind it; the listener need not wait for it and goes back to accepting at once.
  TConsoleView& view = server_.View();
  server_.Bridge().PostToConsoleThread([&view] { UpdateHitCount(view); });
  // A worker that cannot get a thread closes its connection; the listener goes on.
  if (!worker->Start()) delete worker;
}

}  // namespace http_server
