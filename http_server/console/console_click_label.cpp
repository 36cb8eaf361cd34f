/*
 * Turns left presses and releases into OnClick and double clicks into OnDblClick, with pressed_
 * carrying a press to its release.
 */
#include "http_server/console/console_click_label.h"

#include <QMouseEvent>

void TClickLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = true;
  QLabel::mousePressEvent(event);
}

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the label, or one with no left press before it, is no click.
  bool clicked = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->pos());
  pressed_ = false;
  QLabel::mouseReleaseEvent(event);
  if (clicked && OnClick) OnClick();
}

void TClickLabel::mouseDoubleClickEvent(QMouseEvent* event) {
  // The release that ends the double click is no second click.
  pressed_ = false;
  QLabel::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton && OnDblClick) OnDblClick();
}
