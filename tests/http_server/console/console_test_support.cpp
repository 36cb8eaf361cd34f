/*
 * Lets Qt tests answer modal windows with no user present. ModalAnswer polls every 10 ms for the
 * active modal widget, runs its action on the first one it finds, and then watches that widget
 * until it closes. The Press, Click and Close factories build such actions, and each falls back to
 * rejecting a dialog whose button is missing, so a test goes on instead of hanging. WaitFor keeps
 * the event loop running until a condition holds or a bound passes, which lets timers and queued
 * steps run while a test waits. SendMouse and DoubleClick deliver left-button events directly, and
 * SaveScreenshot grabs a widget into the screenshot folder.
 */
#include "console_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace console_test {

// The flags are shared pointers, so the lambda of the timer and the owning ModalAnswer read and
// write the same values.
ModalAnswer::ModalAnswer(std::function<void(QWidget*)> action, int boundMilliseconds)
    : timer_(std::make_unique<QTimer>()),
      answered_(std::make_shared<bool>(false)),
      answeredClass_(std::make_shared<QString>()) {
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  // The answered widget, watched afterwards: an answer that failed to close it must not
  // leave the test waiting, so it is closed once the bound has passed.
  auto answeredWidget = std::make_shared<QPointer<QWidget>>();
  QTimer* timer = timer_.get();
  timer->setInterval(10);
  QObject::connect(
      timer, &QTimer::timeout, timer,
      [timer, clock, boundMilliseconds, action, answeredWidget, answered = answered_,
       answeredClass = answeredClass_] {
        // After the answer, the timer only watches the answered widget. It stops once that widget
        // is gone or hidden, and closes it once the bound has passed again, counted from the
        // answer because the clock was restarted then.
        if (*answered) {
          QWidget* still = answeredWidget->data();
          if (still == nullptr || !still->isVisible()) {
            timer->stop();
          } else if (clock->elapsed() > boundMilliseconds) {
            ADD_FAILURE() << "the answered window did not close; closing it";
            timer->stop();
            if (auto* dialog = qobject_cast<QDialog*>(still)) dialog->reject(); else still->close();
          }
          return;
        }
        // Before any answer, the bound counts from construction. If no modal window appears within
        // it, the timer stops without acting and Answered stays false.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible()) {
          *answered = true;
          *answeredClass = QString::fromLatin1(modal->metaObject()->className());
          *answeredWidget = modal;
          clock->restart();
          // The flags are set before the action runs. An action may open a nested event loop, such
          // as exec of another dialog, and ticks inside that loop must only watch, never answer a
          // second time.
          action(modal);
        } else if (clock->elapsed() > boundMilliseconds) {
          timer->stop();
        }
      });
  timer->start();
}

ModalAnswer::~ModalAnswer() = default;

namespace {

std::function<void(QWidget*)> PressStandardButton(QMessageBox::StandardButton which) {
  return [which](QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      if (QAbstractButton* button = box->button(which)) {
        button->click();
        return;
      }
    }
    // A widget that is not a message box, or a box that lacks the requested button, is rejected.
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  };
}

}  // namespace

std::function<void(QWidget*)> PressYes() { return PressStandardButton(QMessageBox::Yes); }

std::function<void(QWidget*)> PressNo() { return PressStandardButton(QMessageBox::No); }

std::function<void(QWidget*)> PressOk() { return PressStandardButton(QMessageBox::Ok); }

std::function<void(QWidget*)> ClickButtonNamed(const char* objectName) {
  QString name = QString::fromLatin1(objectName);
  return [name](QWidget* modal) {
    if (auto* button = modal->findChild<QPushButton*>(name)) {
      button->click();
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    }
  };
}

std::function<void(QWidget*)> CloseDialog() {
  return [](QWidget* modal) {
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
  };
}

bool WaitFor(const std::function<bool()>& condition, int boundMilliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > boundMilliseconds) return false;
    // Each pass processes events for up to 10 ms, so timers and queued steps keep running while
    // the condition is awaited.
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

void SendMouse(QWidget* widget, int eventType, QPoint at) {
  auto type = static_cast<QEvent::Type>(eventType);
  // The release event carries no pressed buttons, while the other events carry the left button.
  // The global position is mapped from the point in the widget.
  QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &event);
}

void DoubleClick(QWidget* widget, QPoint at) {
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                            QEvent::MouseButtonPress, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease})
    SendMouse(widget, type, at);
}

QString SaveScreenshot(QWidget* widget, const QString& name) {
  QDir dir(QStringLiteral(CONSOLE_SCREENSHOT_DIR));
  dir.mkpath(QStringLiteral("."));
  QString path = dir.filePath(name + QStringLiteral(".png"));
  // A failed grab or save is not reported; the path is returned either way.
  widget->grab().save(path);
  return path;
}

}  // namespace console_test
