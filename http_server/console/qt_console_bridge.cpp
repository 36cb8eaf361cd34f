#include "http_server/console/qt_console_bridge.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QMetaObject>
#include <QProcess>
#include <QThread>
#include <QUrl>
#include <cstdlib>
#include <exception>

#include "http_server/console/console_byte_text.h"

// One caller's step; it lives on the caller's stack until the console thread marks it done.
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
  pending_.push_back(&pending);
  PostRunLocked();
  pending.doneChanged.wait(lock, [&pending] { return pending.done; });
  lock.unlock();
  if (pending.error) std::rethrow_exception(pending.error);
}

std::size_t TQtConsoleBridge::PendingStepCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return pending_.size();
}

void TQtConsoleBridge::PostRunLocked() {
  if (runPosted_) return;
  runPosted_ = true;
  QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { RunPendingSteps(); },
                            Qt::QueuedConnection);
}

void TQtConsoleBridge::RunPendingSteps() {
  std::unique_lock<std::mutex> lock(mutex_);
  runPosted_ = false;
  while (!pending_.empty()) {
    PendingStep* next = pending_.front();
    pending_.pop_front();
    // A step that opens a modal box runs a nested event loop; the steps behind it must be
    // able to run in that loop, so another run is posted before this step starts.
    if (!pending_.empty()) PostRunLocked();
    lock.unlock();
    std::exception_ptr error;
    try {
      next->step();
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    next->error = error;
    next->done = true;
    // Notified under the lock: once the caller sees done it may leave and free the step.
    next->doneChanged.notify_one();
  }
}

namespace {

QMessageBox::Icon IconOf(platform::MessageKind kind) {
  switch (kind) {
    case platform::MessageKind::kError: return QMessageBox::Critical;
    case platform::MessageKind::kWarning: return QMessageBox::Warning;
    case platform::MessageKind::kInformation: return QMessageBox::Information;
    case platform::MessageKind::kConfirmation: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

platform::MessageAnswer TQtConsoleBridge::ShowMessage(platform::MessageKind kind,
                                                      const std::string& text,
                                                      platform::MessageButtons buttons) {
  QMessageBox box(IconOf(kind), QApplication::applicationName(), console::ShowLines(text),
                  buttons == platform::MessageButtons::kYesNo ? QMessageBox::Yes | QMessageBox::No
                                                              : QMessageBox::Ok,
                  QApplication::activeWindow());
  int pressed = box.exec();
  if (buttons == platform::MessageButtons::kOk) return platform::MessageAnswer::kOk;
  return pressed == QMessageBox::Yes ? platform::MessageAnswer::kYes : platform::MessageAnswer::kNo;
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
