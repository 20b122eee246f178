/*
 * Paints at once or arms a single-shot timer; Request, Flush and the timer all go through Paint,
 * which restarts the interval.
 */
#include "platform/repaint_pacer.h"

#include <QWidget>

#include "platform/vector_state.h"

namespace limnara {

RepaintPacer::RepaintPacer(QWidget* widget, int intervalMs) : RepaintPacer(std::function<void()>{}, intervalMs) {
  widget_ = widget;
}

RepaintPacer::RepaintPacer(std::function<void()> show, int intervalMs) : show_(std::move(show)), intervalMs_(intervalMs) {
  pending_.setSingleShot(true);
  QObject::connect(&pending_, &QTimer::timeout, [this] { Paint(); });
}

bool RepaintPacer::Due() const { return !sinceLast_.isValid() || sinceLast_.elapsed() >= intervalMs_; }

void RepaintPacer::Request() {
  if (Due()) {
    Paint();
    return;
  }
  // With an interval of 60 ms and the last paint 20 ms ago, the timer is set for 40 ms; further
  // requests leave it alone.
  if (!pending_.isActive()) pending_.start(static_cast<int>(intervalMs_ - sinceLast_.elapsed()));
}

void RepaintPacer::Flush() {
  if (pending_.isActive()) Paint();
}

void RepaintPacer::PaintedNow() {
  pending_.stop();
  sinceLast_.start();
}

void RepaintPacer::Paint() {
  // Done before the drawing, so the interval counts from the start of the paint.
  PaintedNow();
  if (show_) {
    show_();
    ClearUpperVectorState();
    return;
  }
  if (!widget_) return;
  if (widget_->isVisible())
    widget_->repaint();
  else
    widget_->update();
  ClearUpperVectorState();
}

}  // namespace limnara
