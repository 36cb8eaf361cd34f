// Helpers of the console tests. Modal windows and message boxes are answered by one timer
// helper, so no test waits on a person: it watches for the active modal widget and runs the
// test's answer on it. Screenshots go to the build folder for a person to look at.
#pragma once

#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

class QTimer;
class QWidget;

namespace console_test {

// Answers the next modal widget that becomes active with the given action, once. The watch is
// bounded: when no modal widget shows within the bound, the helper gives up and reports it.
class ModalAnswer {
 public:
  explicit ModalAnswer(std::function<void(QWidget*)> action, int boundMilliseconds = 30000);
  ~ModalAnswer();
  ModalAnswer(const ModalAnswer&) = delete;
  ModalAnswer& operator=(const ModalAnswer&) = delete;

  bool Answered() const { return *answered_; }
  // The widget that was answered (its class name), for checks after the answer.
  QString AnsweredClass() const { return *answeredClass_; }

 private:
  std::unique_ptr<QTimer> timer_;
  std::shared_ptr<bool> answered_;
  std::shared_ptr<QString> answeredClass_;
};

// Answers for a message box or dialog.
std::function<void(QWidget*)> PressYes();
std::function<void(QWidget*)> PressNo();
std::function<void(QWidget*)> PressOk();
// Clicks the push button with this object name inside the modal widget.
std::function<void(QWidget*)> ClickButtonNamed(const char* objectName);
// Closes the modal dialog (reject).
std::function<void(QWidget*)> CloseDialog();

// Runs the event loop until the condition holds or the bound passes; answers the condition.
bool WaitFor(const std::function<bool()>& condition, int boundMilliseconds = 30000);

// Sends a mouse event of this type (press, release, double click) with the left button at the
// point, as the window system delivers it.
void SendMouse(QWidget* widget, int eventType, QPoint at);
// A double click as Qt delivers it: press, release, press, double click, release.
void DoubleClick(QWidget* widget, QPoint at);

// Saves an image of the widget as <build>/screenshots/<name>.png; answers the file path.
QString SaveScreenshot(QWidget* widget, const QString& name);

}  // namespace console_test
