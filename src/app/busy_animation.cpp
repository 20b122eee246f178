#include "app/busy_animation.h"

#include <QPainter>

#include "effects/program_pictures.h"
#include "platform/bitmap_image.h"

namespace limnara {

namespace {

// The frames one under the other, read once; nothing is shown when the picture is missing.
const QImage& Frames() {
  static const QImage frames = [] {
    bool found = false;
    const Bitmap strip = LoadProgramPictureOrStandIn(pictures::BusyFrames, found);
    return found ? WrapBitmap(strip).convertToFormat(QImage::Format_ARGB32_Premultiplied) : QImage();
  }();
  return frames;
}

}  // namespace

BusyAnimation::BusyAnimation(QWidget* parent) : QWidget(parent) {
  setFixedSize(pictures::kBusyFrameWidth, pictures::kBusyFrameHeight);
  setAttribute(Qt::WA_TranslucentBackground);
  // A picture only: clicks go to what lies under it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_.setInterval(kFrameMs);
  connect(&timer_, &QTimer::timeout, this, [this] { NextFrame(); });
}

QSize BusyAnimation::sizeHint() const { return {pictures::kBusyFrameWidth, pictures::kBusyFrameHeight}; }

void BusyAnimation::Start() {
  if (!timer_.isActive()) timer_.start();
}

void BusyAnimation::Stop() { timer_.stop(); }

void BusyAnimation::NextFrame() {
  frame_ = (frame_ + 1) % pictures::kBusyFrameCount;
  update();
}

void BusyAnimation::paintEvent(QPaintEvent*) {
  const QImage& frames = Frames();
  if (frames.isNull()) return;
  QPainter p(this);
  const int h = pictures::kBusyFrameHeight;
  p.drawImage(QPoint(0, 0), frames, QRect(0, frame_ * h, pictures::kBusyFrameWidth, h));
}

}  // namespace limnara
