// The server core run inside the test program on a free port, with a recording console, in
// a fresh folder that is the current folder, the settings folder and the main page's folder
// (main page "index.htm"). The core and the console are never destroyed: workers may still
// use them when the test ends, as in the real program.
#pragma once

#include <string>

#include "host_test_support.h"
#include "http_server/core/server_core.h"
#include "platform/base/text.h"
#include "recording_console.h"
#include "zeviq_test_support.h"

namespace host_test {

class InProcessServer {
 public:
  explicit InProcessServer(const std::string& phpInterpreter)
      : folder_(RealPath(temp_.Path())), previousFolder_(text::fs_path::GetCurrentDir()) {
    text::fs_path::SetCurrentDir(folder_);
    zeviq_test::WriteFile(folder_ + "/index.htm", "<p>home</p>");
    server_ = new http_server::TServerCore(*console_, *console_, phpInterpreter);
    http_server::TServerState& state = server_->State();
    state.SetAppDir(folder_ + "/");
    state.SetMainPagePath(folder_ + "/index.htm");
    state.SetEdMainPageFileText(folder_ + "/index.htm");
    state.SetSupportTypes(platform::StringList{".HTM  - text/html  "});
    port_ = zeviq_test::FreePort();
    server_->StartServer(std::to_string(port_));
  }
  ~InProcessServer() {
    server_->StopServer();
    text::fs_path::SetCurrentDir(previousFolder_);
  }
  InProcessServer(const InProcessServer&) = delete;
  InProcessServer& operator=(const InProcessServer&) = delete;

  bool Listening() const { return server_->BoundPort() == port_; }
  uint16_t Port() const { return port_; }
  const std::string& Folder() const { return folder_; }
  RecordingConsole& Console() { return *console_; }
  http_server::TServerCore& Core() { return *server_; }

 private:
  zeviq_test::TempFolder temp_;
  std::string folder_;
  std::string previousFolder_;
  RecordingConsole* console_ = new RecordingConsole;
  http_server::TServerCore* server_ = nullptr;
  uint16_t port_ = 0;
};

}  // namespace host_test
