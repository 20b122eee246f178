#pragma once
// A slider with the rule the windows were written for: moving its position to a new value,
// from code or by the user, runs the change handler at once; the value it already has runs
// nothing. The release of the mouse on it has a handler of its own.
#include <QSlider>
#include <functional>

namespace limnara {

class TTrackBar : public QSlider {
  Q_OBJECT
 public:
  explicit TTrackBar(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Horizontal);

  int Position() const { return value(); }
  // Kept within Min..Max.
  void SetPosition(int position) { setValue(position); }
  int Min() const { return minimum(); }
  int Max() const { return maximum(); }
  void SetRange(int min, int max) { setRange(min, max); }

  std::function<void()> OnChange;
  std::function<void()> OnMouseUp;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace limnara
