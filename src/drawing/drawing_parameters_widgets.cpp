// The small controls of the drawing-parameters window. Each hands its events to the window's
// handlers, guarded so that no exception reaches Qt's event loop.
#include "drawing/drawing_parameters_widgets.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/bitmap_image.h"
#include "platform/event_loop.h"

namespace limnara {

// Passes Qt's mouse and paint events on to callbacks that the window fills in, so the controls
// know nothing about effects or previews. An unset callback is skipped, and mouse callbacks run
// inside Guarded. The label and the picture let the window decide what a click means; the list box
// also turns a mouse position into a row. Setting a row or a picture does not repaint, so the
// owner must ask for that.
TClickLabel::TClickLabel(QWidget* parent) : QLabel(parent) {}

void TClickLabel::mousePressEvent(QMouseEvent* event) {
  QLabel::mousePressEvent(event);
  // A click counts on the press, not on the release.
  if (event->button() == Qt::LeftButton && OnClick) Guarded([this] { OnClick(); });
}

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (OnMouseUp) Guarded([this] { OnMouseUp(); });
}

void TClickLabel::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt's default handling of a double-click calls mousePressEvent, so OnClick runs once more
  // before OnDblClick.
  QLabel::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton && OnDblClick) Guarded([this] { OnDblClick(); });
}

void TClickLabel::enterEvent(QEnterEvent* event) {
  QLabel::enterEvent(event);
  if (OnMouseEnter) Guarded([this] { OnMouseEnter(); });
}

void TClickLabel::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  if (OnMouseLeave) Guarded([this] { OnMouseLeave(); });
}

TWrapButton::TWrapButton(QWidget* parent) : QPushButton(parent), label_(new QLabel(this)) {
  label_->setWordWrap(true);
  label_->setAlignment(Qt::AlignCenter);
  // The label covers the button, so without this it would catch the clicks.
  label_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

void TWrapButton::SetCaption(const QString& text) {
  label_->setText(text);
  // The label takes the button's present size and does not follow later changes, so the button
  // must be sized before its caption is set.
  label_->setGeometry(rect().adjusted(4, 2, -4, -2));
  setAccessibleName(text);
}

QString TWrapButton::Caption() const { return label_->text(); }

TEffectListBox::TEffectListBox(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent, true);
}

// An index outside the rows becomes -1, no selection.
void TEffectListBox::SetItemIndex(int index) { itemIndex_ = (index >= 0 && index < Count()) ? index : -1; }

int TEffectListBox::ItemAtPos(QPoint pos) const {
  // A negative y is refused before the division, since -5 / 13 is 0 and would name the first row;
  // y = 40 gives row 3.
  if (pos.x() < 0 || pos.x() >= width() || pos.y() < 0) return -1;
  const int row = pos.y() / kItemHeight;
  return row < Count() ? row : -1;
}

QRect TEffectListBox::ItemRect(int row) const { return QRect(0, row * kItemHeight, width(), kItemHeight); }

void TEffectListBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().base());
  if (!OnDrawItem) return;
  for (int row = 0; row < Count(); ++row) OnDrawItem(p, row, ItemRect(row));
}

void TEffectListBox::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) Guarded([&] { OnMouseMove(ItemAtPos(event->position().toPoint())); });
}

void TEffectListBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && OnClick)
    Guarded([&] { OnClick(ItemAtPos(event->position().toPoint())); });
}

void TEffectListBox::leaveEvent(QEvent*) {
  if (OnMouseLeave) Guarded([this] { OnMouseLeave(); });
}

TPicture::TPicture(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent, true); }

void TPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (Picture.Empty()) {
    // The widget promises Qt to paint itself opaquely, so an empty picture still has to be filled.
    p.fillRect(rect(), palette().window());
    return;
  }
  const QImage image = WrapBitmap(Picture);
  if (Stretch)
    p.drawImage(rect(), image);
  else
    p.drawImage(0, 0, image);
}

void TPicture::mousePressEvent(QMouseEvent* event) {
  if (OnMouseDown) Guarded([&] { OnMouseDown(event); });
}

void TPicture::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) Guarded([&] { OnMouseMove(event); });
}

void TPicture::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) Guarded([&] { OnMouseUp(event); });
}

void TPicture::enterEvent(QEnterEvent*) {
  if (OnMouseEnter) Guarded([this] { OnMouseEnter(); });
}

}  // namespace limnara
