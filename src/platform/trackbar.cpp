#include "platform/trackbar.h"

#include "platform/event_loop.h"

namespace limnara {

TTrackBar::TTrackBar(QWidget* parent, Qt::Orientation orientation) : QSlider(orientation, parent) {
  // QSlider reports each change synchronously and only when the value really changes.
  connect(this, &QSlider::valueChanged, this, [this](int) {
    if (OnChange) Guarded([this] { OnChange(); });
  });
}

void TTrackBar::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  if (OnMouseUp) Guarded([this] { OnMouseUp(); });
}

}  // namespace limnara
