#include "http_server/console/qt_console_bridge.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QProcess>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <exception>

#include "http_server/console/console_byte_text.h"

// One waiting caller's step; it lives on the caller's stack until the console thread marks
// it done.
struct TQtConsoleBridge::PendingStep {
  const std::function<void()>& step;
  std::condition_variable doneChanged;
  bool done = false;
  std::exception_ptr error;
};

void TQtConsoleBridge::RunOnConsoleThread(const std::function<void()>& step) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    step();
    return;
  }
  PendingStep pending{step, {}, false, nullptr};
  std::unique_lock<std::mutex> lock(mutex_);
  pending_.push_back({&pending, {}});
  PostRunLocked();
  pending.doneChanged.wait(lock, [&pending] { return pending.done; });
  lock.unlock();
  if (pending.error) std::rethrow_exception(pending.error);
}

void TQtConsoleBridge::PostToConsoleThread(std::function<void()> step) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    step();
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // A console far behind holds the poster back until it has caught up halfway, so that a
  // flood cannot make the queue, and whatever waits behind it, grow without end.
  if (postedCount_ >= kPostedLimit)
    caughtUp_.wait(lock, [this] { return postedCount_ <= kPostedLimit / 2; });
  pending_.push_back({nullptr, std::move(step)});
  ++postedCount_;
  PostRunLocked();
}

std::size_t TQtConsoleBridge::PendingStepCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return pending_.size();
}

TQtConsoleBridge::~TQtConsoleBridge() { QObject::disconnect(nestedLoopWatch_); }

void TQtConsoleBridge::PostRunLocked() {
  if (runPosted_) return;
  runPosted_ = true;
  PostRun();
}

void TQtConsoleBridge::PostRun() {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [this] { RunPendingSteps(); }, Qt::QueuedConnection);
}

void TQtConsoleBridge::WatchNestedLoops() {
  if (nestedLoopWatch_) return;
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (dispatcher == nullptr) return;
  nestedLoopWatch_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                      [this] { BeforeConsoleWaits(); });
}

void TQtConsoleBridge::RunPendingSteps() {
  WatchNestedLoops();
  std::unique_lock<std::mutex> lock(mutex_);
  // The run takes only the steps waiting when it began: steps queued meanwhile post the next
  // run, which comes after whatever else waits in the event loop (a signal, a paint, a
  // click), so a steady stream of steps can never hold the loop.
  runPosted_ = false;
  ++drainDepth_;
  for (std::size_t slice = pending_.size(); slice > 0 && !pending_.empty(); --slice) {
    QueuedStep next = std::move(pending_.front());
    pending_.pop_front();
    lock.unlock();
    RunStep(next);
    lock.lock();
    FinishStepLocked(next);
  }
  --drainDepth_;
  if (!pending_.empty()) PostRunLocked();
}

void TQtConsoleBridge::RunStep(QueuedStep& next) {
  if (next.waiter == nullptr) {
    try {
      next.posted();
    } catch (...) {
      // A posted step has nobody to report to.
    }
    next.posted = nullptr;
    return;
  }
  try {
    next.waiter->step();
  } catch (...) {
    next.waiter->error = std::current_exception();
  }
}

void TQtConsoleBridge::FinishStepLocked(QueuedStep& next) {
  if (next.waiter == nullptr) {
    if (--postedCount_ == kPostedLimit / 2) caughtUp_.notify_all();
    return;
  }
  next.waiter->done = true;
  // Notified under the lock: once the caller sees done it may leave and free the step.
  next.waiter->doneChanged.notify_one();
}

void TQtConsoleBridge::BeforeConsoleWaits() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only a loop nested in a running step (a message box, a modal window) matters here: the
  // steps behind that step must run in it, and no run may be on its way for them yet.
  if (drainDepth_ == 0 || pending_.empty()) return;
  PostRunLocked();
}

namespace {

QMessageBox::Icon IconOf(platform::MessageKind kind) {
  switch (kind) {
    case platform::MessageKind::kError:
      return QMessageBox::Critical;
    case platform::MessageKind::kWarning:
      return QMessageBox::Warning;
    case platform::MessageKind::kInformation:
      return QMessageBox::Information;
    case platform::MessageKind::kConfirmation:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

platform::MessageAnswer TQtConsoleBridge::ShowMessage(platform::MessageKind kind,
                                                      const std::string& text,
                                                      platform::MessageButtons buttons) {
  const bool question = buttons == platform::MessageButtons::kYesNo;
  const platform::MessageAnswer closedAnswer =
      question ? platform::MessageAnswer::kNo : platform::MessageAnswer::kOk;
  if (boxesClosed_) return closedAnswer;
  QMessageBox box(IconOf(kind), QApplication::applicationName(), console::ShowLines(text),
                  question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                  QApplication::activeWindow());
  openBoxes_.push_back(&box);
  int pressed = box.exec();
  std::erase(openBoxes_, &box);
  if (!question) return platform::MessageAnswer::kOk;
  return pressed == QMessageBox::Yes ? platform::MessageAnswer::kYes : platform::MessageAnswer::kNo;
}

void TQtConsoleBridge::CloseAllBoxes() {
  boxesClosed_ = true;
  for (QMessageBox* box : openBoxes_) box->done(QMessageBox::No);
  // The main page chooser and the tool windows wait in their own loops.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(window);
    if (dialog != nullptr && dialog->isVisible() && dialog->isModal()) dialog->reject();
  }
}

void TQtConsoleBridge::OpenAddress(const std::string& address) {
  QString url = QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size()));
  const char* browser = std::getenv("BROWSER");
  if (browser != nullptr && *browser != '\0') {
    QProcess::startDetached(QString::fromLocal8Bit(browser), {url});
    return;
  }
  QDesktopServices::openUrl(QUrl(url));
}

void TQtConsoleBridge::Quit() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app != nullptr) QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}
