// The Qt side of the console interface: hand-overs to the console thread as blocking queued
// calls, message boxes, opening an address and quitting.
#pragma once

#include "platform/base/console_bridge.h"

class TQtConsoleBridge : public platform::ConsoleBridge {
 public:
  // Runs at once on the console thread; from any other thread, queues the step on the
  // console's event loop and waits until it has run. The console thread runs queued steps
  // also while one of its message boxes or modal windows is open.
  void RunOnConsoleThread(const std::function<void()>& step) override;
  platform::MessageAnswer ShowMessage(platform::MessageKind kind, const std::string& text,
                                      platform::MessageButtons buttons) override;
  // With BROWSER set, that program is started with the address; otherwise the desktop's
  // browser opens it. Failures are ignored.
  void OpenAddress(const std::string& address) override;
  // Queued, so that it also ends the program when asked before the event loop runs.
  void Quit() override;
};
