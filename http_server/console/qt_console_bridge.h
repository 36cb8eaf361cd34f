// The Qt side of the console interface: hand-overs to the console thread, message boxes,
// opening an address and quitting.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

#include "platform/base/console_bridge.h"

class TQtConsoleBridge : public platform::ConsoleBridge {
 public:
  // Runs at once on the console thread; from any other thread, queues the step and waits
  // until the console thread has run it. Steps run in the order they were queued. One posted
  // event serves every step queued while it waits, so under load one wake-up of the console
  // thread runs many steps. The console thread runs queued steps also while one of its
  // message boxes or modal windows is open. An exception of the step reaches the caller.
  void RunOnConsoleThread(const std::function<void()>& step) override;
  platform::MessageAnswer ShowMessage(platform::MessageKind kind, const std::string& text,
                                      platform::MessageButtons buttons) override;
  // With BROWSER set, that program is started with the address; otherwise the desktop's
  // browser opens it. Failures are ignored.
  void OpenAddress(const std::string& address) override;
  // Queued, so that it also ends the program when asked before the event loop runs.
  void Quit() override;

  // How many steps wait for the console thread (for tests of the hand-over).
  std::size_t PendingStepCount();

 private:
  struct PendingStep;

  // Posts the event that runs the pending steps, unless one is already on its way.
  void PostRunLocked();
  // On the console thread: runs pending steps until none is left.
  void RunPendingSteps();

  std::mutex mutex_;
  std::deque<PendingStep*> pending_;
  bool runPosted_ = false;
};
