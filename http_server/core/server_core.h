// The server core: the shared state, the console it reports to, and the server start and
// stop with the listening socket. The console window owns one for the whole run; it is never
// destroyed while the listener or a worker may still use it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "build_config.h"
#include "http_server/core/console_view.h"
#include "http_server/core/server_state.h"
#include "platform/base/console_bridge.h"
#include "platform/os/socket.h"

namespace http_server {

// How long a receive of a request body may bring nothing before the body counts as ended by
// its client. Without a bound, bodies that stop coming would hold their room in the
// extension's temporary folder for as long as their connections stay open.
inline constexpr std::chrono::milliseconds kBodySilence = std::chrono::seconds(60);

class TServerCore {
 public:
  // phpInterpreter is the program that runs PHP scripts; tests may name a missing one.
  TServerCore(platform::ConsoleBridge& bridge, TConsoleView& view,
              std::string phpInterpreter = build_config::kPhpInterpreter);
  TServerCore(const TServerCore&) = delete;
  TServerCore& operator=(const TServerCore&) = delete;

  TServerState& State() { return state_; }
  platform::ConsoleBridge& Bridge() { return bridge_; }
  TConsoleView& View() { return view_; }
  const std::string& PhpInterpreter() const { return phpInterpreter_; }

  // Console thread. Binds the port read from portText (8080 when it is not an integer),
  // shows the host's name and address, listens and starts the listener. The fatal failures
  // (bind, host lookup) show their box and ask the program to end; the others raise
  // EAssertionFailed "%s (Main, line %d)".
  void StartServer(const std::string& portText);
  // Console thread: the stop flag, then the listening socket closed, which wakes the
  // listener. Running workers are not waited for. Does nothing when no socket was made.
  void StopServer();

  // The port the listening socket is bound to; 0 before a successful bind.
  uint16_t BoundPort() const { return boundPort_; }

  // The silence that ends a request body, kBodySilence unless a test lowered it.
  std::chrono::milliseconds BodySilence() const {
    return std::chrono::milliseconds(bodySilence_.load());
  }
  void SetBodySilence(std::chrono::milliseconds silence) { bodySilence_ = silence.count(); }

 private:
  TServerState state_;
  platform::ConsoleBridge& bridge_;
  TConsoleView& view_;
  std::string phpInterpreter_;
  platform::SocketHandle listenSocket_ = platform::kInvalidSocket;
  uint16_t boundPort_ = 0;
  // Read by every worker, so it may change while they run.
  std::atomic<std::chrono::milliseconds::rep> bodySilence_{kBodySilence.count()};
};

// The port of the console's port text: the platform's integer notation, else 8080.
uint16_t PortFromText(const std::string& portText);

}  // namespace http_server
