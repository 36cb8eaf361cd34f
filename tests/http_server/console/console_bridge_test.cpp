// The hand-over to the console thread: steps run on the console thread, in order, each
// caller waits for its own step, and the console thread goes on running steps while one of
// them holds a message box open. When the program must end with nobody there to answer, every
// open box and modal window closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console_test_support.h"
#include "http_server/console/qt_console_bridge.h"

namespace {

bool OnConsoleThread() { return QThread::currentThread() == qApp->thread(); }

// Waits without running the event loop, so steps pile up behind the running one.
bool WaitWithoutEvents(const std::function<bool()>& condition) {
  auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > bound) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(ConsoleBridgeTest, OnTheConsoleThreadTheStepRunsAtOnce) {
  TQtConsoleBridge bridge;
  bool ran = false;
  bridge.RunOnConsoleThread([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(ConsoleBridgeTest, StepsOfManyThreadsRunOnTheConsoleThreadEachInItsCallersOrder) {
  TQtConsoleBridge bridge;
  constexpr int kThreads = 8;
  constexpr int kStepsEach = 200;
  std::vector<std::vector<int>> seen(kThreads);  // touched only on the console thread
  std::atomic<int> offThread{0};
  std::atomic<int> notRunOnReturn{0};
  std::atomic<int> finished{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < kThreads; ++t) {
    callers.emplace_back([&, t] {
      for (int i = 0; i < kStepsEach; ++i) {
        bool ran = false;
        bridge.RunOnConsoleThread([&] {
          if (!OnConsoleThread()) ++offThread;
          seen[t].push_back(i);
          ran = true;
        });
        if (!ran) ++notRunOnReturn;
      }
      ++finished;
    });
  }
  bool allDone = console_test::WaitFor([&] { return finished.load() == kThreads; });
  for (std::thread& caller : callers) caller.join();
  ASSERT_TRUE(allDone);
  EXPECT_EQ(offThread.load(), 0);
  EXPECT_EQ(notRunOnReturn.load(), 0);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kStepsEach));
    for (int i = 0; i < kStepsEach; ++i) EXPECT_EQ(seen[t][i], i);
  }
  EXPECT_EQ(bridge.PendingStepCount(), 0u);
}

// Posted steps keep their place among the waited-for ones, the poster goes on before they
// run, and a console far behind holds the poster back until it has caught up halfway.
TEST(ConsoleBridgeTest, PostedStepsKeepTheirOrderAndHoldThePosterBackOnlyWhenFarBehind) {
  TQtConsoleBridge bridge;
  std::vector<std::string> order;  // touched only on the console thread
  std::atomic<bool> postReturned{false};
  std::thread first([&] {
    bridge.PostToConsoleThread([&] { order.push_back("posted 1"); });
    postReturned = true;
    bridge.RunOnConsoleThread([&] { order.push_back("waited 2"); });
    bridge.PostToConsoleThread([&] { order.push_back("posted 3"); });
    bridge.RunOnConsoleThread([&] { order.push_back("waited 4"); });
  });
  // The console thread runs nothing here, so the first post can only return unrun.
  EXPECT_TRUE(WaitWithoutEvents([&] { return postReturned.load(); }));
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(console_test::WaitFor([&] { return order.size() == 4; }));
  first.join();
  EXPECT_EQ(order, (std::vector<std::string>{"posted 1", "waited 2", "posted 3", "waited 4"}));

  constexpr std::size_t kLimit = TQtConsoleBridge::kPostedLimit;
  std::atomic<std::size_t> posted{0};
  std::size_t ran = 0;
  std::thread flood([&] {
    for (std::size_t i = 0; i <= kLimit; ++i) {
      bridge.PostToConsoleThread([&] { ++ran; });
      ++posted;
    }
  });
  EXPECT_TRUE(WaitWithoutEvents([&] { return bridge.PendingStepCount() == kLimit; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(posted.load(), kLimit) << "the post beyond the limit did not wait";
  EXPECT_TRUE(console_test::WaitFor([&] { return ran == kLimit + 1; }));
  flood.join();
  EXPECT_EQ(bridge.PendingStepCount(), 0u);
}

// A step queued while a run is under way waits for the next run: an event posted to the
// console before it comes first, so a steady stream of steps never holds the event loop.
TEST(ConsoleBridgeTest, AStepQueuedDuringARunWaitsBehindTheEventsAlreadyPosted) {
  TQtConsoleBridge bridge;
  std::vector<std::string> order;  // touched only on the console thread
  std::thread laterCaller;
  std::atomic<int> finished{0};
  std::thread firstCaller([&] {
    bridge.RunOnConsoleThread([&] {
      order.push_back("first step");
      QMetaObject::invokeMethod(
          qApp, [&] { order.push_back("other event"); }, Qt::QueuedConnection);
      laterCaller = std::thread([&] {
        bridge.RunOnConsoleThread([&] { order.push_back("later step"); });
        ++finished;
      });
      EXPECT_TRUE(WaitWithoutEvents([&] { return bridge.PendingStepCount() == 1; }));
    });
    ++finished;
  });
  bool allDone = console_test::WaitFor([&] { return finished.load() == 2; });
  firstCaller.join();
  laterCaller.join();
  ASSERT_TRUE(allDone);
  QCoreApplication::processEvents();
  EXPECT_EQ(order, (std::vector<std::string>{"first step", "other event", "later step"}));
}

TEST(ConsoleBridgeTest, AnExceptionOfTheStepReachesItsCaller) {
  TQtConsoleBridge bridge;
  std::atomic<bool> caught{false};
  std::atomic<bool> done{false};
  std::thread caller([&] {
    try {
      bridge.RunOnConsoleThread([] { throw std::runtime_error("step failed"); });
    } catch (const std::runtime_error& e) {
      caught = std::string(e.what()) == "step failed";
    }
    done = true;
  });
  bool ended = console_test::WaitFor([&] { return done.load(); });
  caller.join();
  ASSERT_TRUE(ended);
  EXPECT_TRUE(caught.load());
}

// Steps queued behind one that opens a message box, and steps queued while it is open, run
// in the box's event loop in their order.
TEST(ConsoleBridgeTest, StepsRunInOrderWhileAStepHoldsAMessageBoxOpen) {
  TQtConsoleBridge bridge;
  std::vector<std::string> order;  // touched only on the console thread
  std::thread boxCaller;
  std::thread behindCaller;
  std::thread laterCaller;
  std::atomic<bool> laterDone{false};
  std::atomic<int> finished{0};

  console_test::ModalAnswer answer([&](QWidget* box) {
    laterCaller = std::thread([&] {
      bridge.RunOnConsoleThread([&] { order.push_back("later"); });
      laterDone = true;
      ++finished;
    });
    EXPECT_TRUE(console_test::WaitFor([&] { return laterDone.load(); }));
    console_test::PressOk()(box);
  });

  // The first step, running on the console thread, lets the other two queue up behind it.
  std::thread firstCaller([&] {
    bridge.RunOnConsoleThread([&] {
      order.push_back("first");
      boxCaller = std::thread([&] {
        bridge.RunOnConsoleThread([&] {
          bridge.ShowMessage(platform::MessageKind::kInformation, "Box",
                             platform::MessageButtons::kOk);
          order.push_back("box closed");
        });
        ++finished;
      });
      EXPECT_TRUE(WaitWithoutEvents([&] { return bridge.PendingStepCount() == 1; }));
      behindCaller = std::thread([&] {
        bridge.RunOnConsoleThread([&] { order.push_back("behind"); });
        ++finished;
      });
      EXPECT_TRUE(WaitWithoutEvents([&] { return bridge.PendingStepCount() == 2; }));
    });
    ++finished;
  });

  bool allDone = console_test::WaitFor([&] { return finished.load() == 4; });
  firstCaller.join();
  boxCaller.join();
  behindCaller.join();
  if (laterCaller.joinable()) laterCaller.join();
  ASSERT_TRUE(allDone);
  EXPECT_TRUE(answer.Answered());
  EXPECT_EQ(order, (std::vector<std::string>{"first", "behind", "later", "box closed"}));
}

// A question open, a modal window over it and an error box over that: closing all boxes
// answers the question No, the error box OK and rejects the window; a box shown afterwards
// is answered in the same way at once.
TEST(ConsoleBridgeTest, ClosingAllBoxesAnswersTheOpenOnesAndEveryLaterOneAtOnce) {
  TQtConsoleBridge bridge;
  // Boxes that stay open are closed after the bound, again and again, so the test cannot hang.
  QTimer bound;
  QObject::connect(&bound, &QTimer::timeout, [] {
    ADD_FAILURE() << "a box stayed open";
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
        dialog->reject();
  });
  bound.start(30000);

  platform::MessageAnswer errorAnswer = platform::MessageAnswer::kYes;
  int windowResult = -1;
  console_test::ModalAnswer openMore([&](QWidget*) {
    QDialog window;
    QTimer::singleShot(0, &window, [&] {
      QTimer::singleShot(0, [&] { bridge.CloseAllBoxes(); });
      errorAnswer =
          bridge.ShowMessage(platform::MessageKind::kError, "Inner", platform::MessageButtons::kOk);
    });
    windowResult = window.exec();
  });
  platform::MessageAnswer questionAnswer = bridge.ShowMessage(
      platform::MessageKind::kConfirmation, "Question?", platform::MessageButtons::kYesNo);
  EXPECT_TRUE(openMore.Answered());
  EXPECT_EQ(questionAnswer, platform::MessageAnswer::kNo);
  EXPECT_EQ(errorAnswer, platform::MessageAnswer::kOk);
  EXPECT_EQ(windowResult, QDialog::Rejected);
  EXPECT_EQ(bridge.ShowMessage(platform::MessageKind::kConfirmation, "Later?",
                               platform::MessageButtons::kYesNo),
            platform::MessageAnswer::kNo);
  EXPECT_EQ(
      bridge.ShowMessage(platform::MessageKind::kError, "Later", platform::MessageButtons::kOk),
      platform::MessageAnswer::kOk);
  EXPECT_TRUE(bound.isActive());
}

}  // namespace
