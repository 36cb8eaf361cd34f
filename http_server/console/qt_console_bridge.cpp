#include "http_server/console/qt_console_bridge.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QMetaObject>
#include <QProcess>
#include <QThread>
#include <QUrl>
#include <cstdlib>

#include "http_server/console/console_byte_text.h"

void TQtConsoleBridge::RunOnConsoleThread(const std::function<void()>& step) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    step();
    return;
  }
  QMetaObject::invokeMethod(app, [&step] { step(); }, Qt::BlockingQueuedConnection);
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
