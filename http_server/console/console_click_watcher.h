// Clicks and double clicks on a widget that has none of its own (a label), as the platform's
// label raises them: a double click comes after exactly one click (the one of its first
// press), and the release that ends the double click does not click again.
#pragma once

#include <QObject>
#include <functional>

class QWidget;

class TClickWatcher : public QObject {
 public:
  // Watches the widget; the watcher belongs to it.
  explicit TClickWatcher(QWidget* widget);

  std::function<void()> OnClick;
  std::function<void()> OnDblClick;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* widget_;
  bool pressed_ = false;
};
