/*
 * Two auto-repeating arrow buttons call Step with -1 or +1. Step takes its starting number from
 * Position, which prefers what is typed in the associated box over position_, and writes the
 * clamped result back through SetPosition. OnChanging runs before OnClick, both inside the
 * button's Guarded call.
 */
#include "platform/updown.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

#include "platform/event_loop.h"

namespace limnara {

TUpDown::TUpDown(QWidget* parent, Qt::Orientation orientation) : QWidget(parent) {
  // BottomToTop puts the arrow added first, the down arrow, at the bottom.
  QBoxLayout* layout = new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::BottomToTop, this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const bool horizontal = orientation == Qt::Horizontal;
  layout->addWidget(Arrow(horizontal ? Qt::LeftArrow : Qt::DownArrow, -1));
  layout->addWidget(Arrow(horizontal ? Qt::RightArrow : Qt::UpArrow, +1));
}

QToolButton* TUpDown::Arrow(Qt::ArrowType type, int direction) {
  QToolButton* button = new QToolButton(this);
  button->setArrowType(type);
  button->setAutoRepeat(true);
  button->setAutoRepeatDelay(400);
  button->setAutoRepeatInterval(80);
  button->setFocusPolicy(Qt::NoFocus);
  connect(button, &QToolButton::clicked, this, [this, direction] { Guarded([&] { Step(direction); }); });
  connect(button, &QToolButton::released, this, [this, button] {
    // Auto-repeat releases the button between repeats; only the real release counts.
    if (button->isDown()) return;
    if (OnMouseUp) Guarded([this] { OnMouseUp(); });
  });
  return button;
}

int TUpDown::Position() const {
  if (associate_) {
    bool ok = false;
    const int typed = associate_->text().trimmed().toInt(&ok);
    // Empty or non-numeric text falls through to position_.
    if (ok) return std::clamp(typed, min_, max_);
  }
  return position_;
}

void TUpDown::SetPosition(int position) {
  position_ = std::clamp(position, min_, max_);
  if (associate_) associate_->setText(QString::number(position_));
}

void TUpDown::SetRange(int min, int max) {
  min_ = min;
  // std::clamp needs min_ <= max_, so a max below min shrinks the range to min alone.
  max_ = std::max(min, max);
  position_ = std::clamp(position_, min_, max_);
}

void TUpDown::SetAssociate(QLineEdit* edit) {
  associate_ = edit;
  if (associate_) associate_->setText(QString::number(position_));
}

void TUpDown::Step(int direction) {
  const int from = Position();
  const int to = std::clamp(from + direction, min_, max_);
  // The text is compared too: with a maximum of 100 and "150" typed, from and to are both 100, yet
  // the box must be rewritten.
  if (to != from || (associate_ && associate_->text() != QString::number(to))) {
    SetPosition(to);
    if (OnChanging) OnChanging();
  }
  if (OnClick) OnClick();
}

}  // namespace limnara
