// The Qt side of the console interface: hand-overs to the console thread, message boxes,
// opening an address and quitting.
#pragma once

#include <QMetaObject>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/base/console_bridge.h"

class QMessageBox;

class TQtConsoleBridge : public platform::ConsoleBridge {
 public:
  TQtConsoleBridge() = default;
  TQtConsoleBridge(const TQtConsoleBridge&) = delete;
  TQtConsoleBridge& operator=(const TQtConsoleBridge&) = delete;
  ~TQtConsoleBridge() override;

  // Runs at once on the console thread; from any other thread, queues the step and waits
  // until the console thread has run it. Steps run in the order they were queued. One posted
  // event serves every step queued while it waits, so under load one wake-up of the console
  // thread runs many steps; steps queued while such a run is under way wait for the next
  // one, so the console's other events get their turn between runs. The console thread runs
  // queued steps also while one of its message boxes or modal windows is open. An exception
  // of the step reaches the caller.
  void RunOnConsoleThread(const std::function<void()>& step) override;
  // Queues the step in the same order as the waiting callers' steps and returns; waits only
  // while more than kPostedLimit posted steps are queued, until half of them have run.
  void PostToConsoleThread(std::function<void()> step) override;
  static constexpr std::size_t kPostedLimit = 1024;
  platform::MessageAnswer ShowMessage(platform::MessageKind kind, const std::string& text,
                                      platform::MessageButtons buttons) override;
  // Console thread, when the program is asked to end with nobody left to answer: closes
  // every open message box (a question counts as answered No) and every other modal window,
  // and from then on answers every box at once in the same way.
  void CloseAllBoxes();
  // With BROWSER set, that program is started with the address; otherwise the desktop's
  // browser opens it. Failures are ignored.
  void OpenAddress(const std::string& address) override;
  // Queued, so that it also ends the program when asked before the event loop runs.
  void Quit() override;

  // How many steps wait for the console thread (for tests of the hand-over).
  std::size_t PendingStepCount();

 private:
  struct PendingStep;
  // A queued step: a waiting caller's, or a posted one that the queue owns.
  struct QueuedStep {
    PendingStep* waiter = nullptr;
    std::function<void()> posted;
  };

  // Posts the event that runs the pending steps, unless one is on its way.
  void PostRunLocked();
  void PostRun();
  // On the console thread: runs the steps pending when it begins, then posts itself again
  // when more have come meanwhile.
  void RunPendingSteps();
  // Runs one step, outside the lock; a waiting caller's failure is kept for it.
  static void RunStep(QueuedStep& next);
  // Under the lock, after the step ran: tells its caller, or counts the posted step done.
  void FinishStepLocked(QueuedStep& next);
  // Watches the console thread's event loops, nested ones included, before each wait.
  void WatchNestedLoops();
  void BeforeConsoleWaits();

  std::mutex mutex_;
  std::deque<QueuedStep> pending_;
  std::size_t postedCount_ = 0;
  std::condition_variable caughtUp_;
  // Set while a run is posted and has not begun.
  bool runPosted_ = false;
  // How many runs are under way: more than one while a step's nested loop runs steps.
  int drainDepth_ = 0;
  QMetaObject::Connection nestedLoopWatch_;
  // The message boxes open now, innermost last, and whether boxes close as soon as they
  // open; console thread only.
  std::vector<QMessageBox*> openBoxes_;
  bool boxesClosed_ = false;
};
