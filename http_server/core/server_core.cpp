#include "http_server/core/server_core.h"

#include "http_server/core/listen_thread.h"
#include "platform/base/exceptions.h"
#include "platform/base/int_notation.h"

namespace http_server {

namespace {
const char kModule[] = "Main";
}

uint16_t PortFromText(const std::string& portText) {
  // The platform hands the integer to htons, which keeps its low 16 bits.
  return static_cast<uint16_t>(platform::StrToIntDef(portText, 8080) & 0xFFFF);
}

TServerCore::TServerCore(platform::ConsoleBridge& bridge, TConsoleView& view,
                         std::string phpInterpreter)
    : bridge_(bridge), view_(view), phpInterpreter_(std::move(phpInterpreter)) {}

void TServerCore::StartServer(const std::string& portText) {
  // Starting Windows Sockets has no counterpart here and always succeeds.
  uint16_t port = PortFromText(portText);
  listenSocket_ = platform::CreateBoundSocket(port);
  if (listenSocket_ == platform::kInvalidSocket) {
    bridge_.ShowMessage(platform::MessageKind::kError,
                        "FATAL ERROR: Unable to bind to Server Socket!\r\nShutting Down!",
                        platform::MessageButtons::kOk);
    bridge_.Quit();
    return;
  }
  boundPort_ = port;
  std::optional<std::string> hostName = platform::LocalHostName();
  if (!hostName) platform::ThrowAssertion("Unable to GetHostName", kModule, 207);
  std::optional<platform::HostEntry> host = platform::LookUpHost(*hostName);
  if (!host) {
    bridge_.ShowMessage(platform::MessageKind::kError,
                        "FATAL ERROR:  Unable to GetHostByName\rBe sure to start Dial-Up "
                        "Networking BEFORE you start the Server",
                        platform::MessageButtons::kOk);
    bridge_.Quit();
    return;
  }
  view_.ShowServerHost(host->officialName, host->firstAddress);
  // A queue of 10 overflows when many clients connect at once, and a dropped client retries
  // only a second later; with the longest queue the system allows they wait their turn.
  if (platform::ListenSocket(listenSocket_, platform::kSystemMaxListenBacklog) != 0)
    platform::ThrowAssertion("Unable to Listen", kModule, 225);
  state_.SetServerStopping(false);
  auto* listener = new TListenThread(*this, listenSocket_);
  if (!listener->Start()) {
    delete listener;
    throw platform::Exception("Unable to start the listener thread");
  }
}

void TServerCore::StopServer() {
  state_.SetServerStopping(true);
  if (listenSocket_ == platform::kInvalidSocket) return;
  platform::SocketHandle sock = listenSocket_;
  listenSocket_ = platform::kInvalidSocket;
  if (platform::ShutdownAndClose(sock) != 0)
    platform::ThrowAssertion("Unable to Close LisSocket", kModule, 238);
  // Shutting Windows Sockets down has no counterpart here and always succeeds.
}

}  // namespace http_server
