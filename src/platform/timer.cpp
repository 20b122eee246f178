/*
 * Both setters store the new value and call Update, which rebuilds the countdown from scratch;
 * each timeout then reaches OnTimer through Guarded.
 */
#include "platform/timer.h"

#include "platform/event_loop.h"

namespace limnara {

TTimer::TTimer(QObject* parent, int interval, bool enabled)
    : QObject(parent), interval_(interval < 0 ? 0 : interval), enabled_(enabled) {
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &TTimer::Tick);
  Update();
}

void TTimer::SetInterval(int ms) {
  if (ms < 0) ms = 0;
  if (ms == interval_) return;
  interval_ = ms;
  Update();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Update();
}

void TTimer::Update() {
  // Stopping first means a disabled timer or an interval of 0 leaves no old countdown running.
  timer_.stop();
  if (enabled_ && interval_ > 0) timer_.start(interval_);
}

void TTimer::Tick() {
  if (!OnTimer) return;
  Guarded([this] { OnTimer(); });
}

}  // namespace limnara
