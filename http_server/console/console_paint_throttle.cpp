#include "http_server/console/console_paint_throttle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace console {

TPaintThrottle::TPaintThrottle(QWidget* window, int intervalMs)
    : QObject(window), window_(window), intervalMs_(intervalMs) {
  heldBack_.setSingleShot(true);
  connect(&heldBack_, &QTimer::timeout, this, [this] { PaintHeldBack(); });
  window_->installEventFilter(this);
}

bool TPaintThrottle::eventFilter(QObject* watched, QEvent* event) {
  // Qt gathers every change of a window into one update request to the window, and it posts
  // no new one until that request has been handled; a request held back here is handled
  // by the timer, so no change is ever lost.
  if (watched != window_ || event->type() != QEvent::UpdateRequest || passing_) return false;
  if (heldBack_.isActive()) return true;
  qint64 elapsed = sinceLastPaint_.isValid() ? sinceLastPaint_.elapsed() : intervalMs_;
  if (elapsed >= intervalMs_) {
    sinceLastPaint_.restart();
    if (beforePaint_) beforePaint_();
    return false;
  }
  heldBack_.start(static_cast<int>(intervalMs_ - elapsed));
  return true;
}

void TPaintThrottle::PaintHeldBack() {
  sinceLastPaint_.restart();
  if (beforePaint_) beforePaint_();
  passing_ = true;
  QEvent request(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(window_, &request);
  passing_ = false;
}

}  // namespace console
