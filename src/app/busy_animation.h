#pragma once
// The busy animation: a row of paint dabs that a wave of fresh colour runs along, 220 x 15,
// looping while it plays. The busy cover and the main window's result pane show it.
#include <QImage>
#include <QTimer>
#include <QWidget>

namespace limnara {

class BusyAnimation : public QWidget {
  Q_OBJECT
 public:
  explicit BusyAnimation(QWidget* parent = nullptr);

  // Plays from the current frame, in a loop, until stopped.
  void Start();
  void Stop();
  bool Playing() const { return timer_.isActive(); }
  int Frame() const { return frame_; }
  static constexpr int kFrameMs = 50;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void NextFrame();

  QTimer timer_;
  int frame_ = 0;
};

}  // namespace limnara
