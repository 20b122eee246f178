#pragma once
// A timer with the rules the windows were written for: it ticks while it is enabled and its
// interval is above 0; setting a new interval restarts the countdown, interval 0 stops it,
// and assigning the interval it already has changes nothing (a running countdown goes on).
#include <QObject>
#include <QTimer>
#include <functional>

namespace limnara {

class TTimer : public QObject {
  Q_OBJECT
 public:
  explicit TTimer(QObject* parent = nullptr, int interval = 0, bool enabled = true);

  int Interval() const { return interval_; }
  void SetInterval(int ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Whether a countdown is under way.
  bool Active() const { return timer_.isActive(); }
  // Milliseconds left of the countdown, -1 when none runs.
  int RemainingTime() const { return timer_.remainingTime(); }

  std::function<void()> OnTimer;

 private:
  void Update();
  void Tick();

  QTimer timer_;
  int interval_;
  bool enabled_;
};

}  // namespace limnara
