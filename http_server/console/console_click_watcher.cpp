/*
 * Gives any widget the click label's behaviour from outside, through an event filter installed on
 * it. The filter only observes and always returns false, so the widget still handles every mouse
 * event itself.
 */
#include "http_server/console/console_click_watcher.h"

#include <QMouseEvent>
#include <QWidget>

TClickWatcher::TClickWatcher(QWidget* widget) : QObject(widget), widget_(widget) {
  widget->installEventFilter(this);
}

bool TClickWatcher::eventFilter(QObject* watched, QEvent* event) {
  if (watched != widget_) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) pressed_ = true;
      break;
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      bool clicked = pressed_ && mouse->button() == Qt::LeftButton &&
                     widget_->rect().contains(mouse->position().toPoint());
      pressed_ = false;
      if (clicked && OnClick) OnClick();
      break;
    }
    case QEvent::MouseButtonDblClick:
      // The release that ends the double click is no second click.
      pressed_ = false;
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && OnDblClick)
        OnDblClick();
      break;
    default:
      break;
  }
  return false;
}
