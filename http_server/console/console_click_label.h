// A label that answers clicks and double clicks, as the platform's label does: a double click
// comes after exactly one click (the one of its first press), and its second release does not
// click again.
#pragma once

#include <QLabel>
#include <functional>

class TClickLabel : public QLabel {
 public:
  using QLabel::QLabel;

  std::function<void()> OnClick;
  std::function<void()> OnDblClick;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
};
