// Holds back the repaints of one top-level window so that it paints at most once per
// interval. Every hit hands the console a counter update and a log row; without a limit the
// console thread would repaint the whole window after each of them, and the listener and the
// workers, which wait for the console, would wait for those paints too. Widget state changes
// at once as before; only the painting of the changes is gathered into the next frame.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

class QWidget;

namespace console {

class TPaintThrottle : public QObject {
 public:
  static constexpr int kDefaultIntervalMs = 100;  // 10 frames a second

  explicit TPaintThrottle(QWidget* window, int intervalMs = kDefaultIntervalMs);

  // Runs right before each paint that passes: work that only matters to what is seen (such
  // as scrolling to the newest row) is done once per frame instead of once per change.
  void SetBeforePaint(std::function<void()> beforePaint) { beforePaint_ = std::move(beforePaint); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PaintHeldBack();

  QWidget* window_;
  int intervalMs_;
  QElapsedTimer sinceLastPaint_;
  QTimer heldBack_;
  bool passing_ = false;
  std::function<void()> beforePaint_;
};

}  // namespace console
