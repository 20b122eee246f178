#pragma once
// Repaints of a picture that a run redraws as it goes, at a bounded rate. A routine may ask to
// show its partial result after every row or stroke; painting it each time can cost more than
// the drawing (waking the painting threads, converting the visible part of the picture). The
// pacer paints at once when the last paint is at least an interval old, and otherwise keeps one
// paint pending for the moment the interval ends, so the newest state always shows within an
// interval and the last request is never lost.
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

class QWidget;

namespace limnara {

class RepaintPacer {
 public:
  // Paints `widget` (repaint() when it is visible, update() when not); null paints nothing.
  explicit RepaintPacer(QWidget* widget, int intervalMs = 60);
  // Runs `show` in place of a repaint: for a widget whose own setter repaints at once (a
  // progress bar's value), the setter is what gets paced.
  explicit RepaintPacer(std::function<void()> show, int intervalMs = 60);
  RepaintPacer(const RepaintPacer&) = delete;
  RepaintPacer& operator=(const RepaintPacer&) = delete;

  void SetWidget(QWidget* widget) { widget_ = widget; }
  // Whether a paint asked for now would be made at once.
  bool Due() const;
  // A paint at once when due, else one pending for the end of the interval.
  void Request();
  // The pending paint, if any, made now (the end of a run or of a preview).
  void Flush();
  // The widget was just painted by other means: nothing stays pending.
  void PaintedNow();

 private:
  void Paint();

  QWidget* widget_ = nullptr;
  std::function<void()> show_;
  int intervalMs_;
  QElapsedTimer sinceLast_;
  QTimer pending_;
};

}  // namespace limnara
