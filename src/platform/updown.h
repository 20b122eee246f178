#pragma once
// A pair of arrows that step a number within a range, optionally shown in an associated
// number box. As the toolkit's up-down control does, its position is read back from the box
// when the box holds a number, so a typed value counts as much as a clicked one.
#include <QWidget>
#include <functional>

class QLineEdit;
class QToolButton;

namespace limnara {

class TUpDown : public QWidget {
  Q_OBJECT
 public:
  // Horizontal: the right arrow counts up.
  explicit TUpDown(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Horizontal);

  // The associated box's number when it holds one (kept within Min..Max), else the position
  // last set or stepped to.
  int Position() const;
  // Kept within Min..Max; the associated box shows it. Runs no handler.
  void SetPosition(int position);
  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetRange(int min, int max);
  void SetAssociate(QLineEdit* edit);
  QLineEdit* Associate() const { return associate_; }

  // An arrow changed the position (the box already shows the new number).
  std::function<void()> OnChanging;
  // An arrow was clicked, also at the end of the range.
  std::function<void()> OnClick;
  // The mouse button was released on an arrow.
  std::function<void()> OnMouseUp;

  // What a click on an arrow does: +1 up, -1 down.
  void Step(int direction);

 private:
  QToolButton* Arrow(Qt::ArrowType type, int direction);

  int min_ = 0, max_ = 100, position_ = 0;
  QLineEdit* associate_ = nullptr;
};

}  // namespace limnara
