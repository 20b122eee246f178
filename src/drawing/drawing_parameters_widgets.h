#pragma once
// The small controls of the drawing-parameters window that paint or handle the mouse in their
// own way; each reports its events to the window's handlers.
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "gfx/bitmap.h"

namespace limnara {

// A label or icon that reports its clicks, double-clicks, the mouse entering and leaving it
// and the release of the button on it.
class TClickLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TClickLabel(QWidget* parent = nullptr);
  std::function<void()> OnClick, OnDblClick, OnMouseEnter, OnMouseLeave, OnMouseUp;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
};

// A button whose caption wraps onto a second line when it is too wide.
class TWrapButton : public QPushButton {
  Q_OBJECT
 public:
  explicit TWrapButton(QWidget* parent = nullptr);
  void SetCaption(const QString& text);
  QString Caption() const;

 private:
  QLabel* label_;
};

// The owner-drawn effect list: fixed rows of 13 pixels, a selected row that the window moves
// itself (hovering, keys), and a click that reports the row under the mouse.
class TEffectListBox : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kItemHeight = 13;
  explicit TEffectListBox(QWidget* parent = nullptr);

  QStringList Items;
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);
  int Count() const { return static_cast<int>(Items.size()); }
  int ItemAtPos(QPoint pos) const;  // -1 outside the rows
  QRect ItemRect(int row) const;

  std::function<void(QPainter&, int row, const QRect&)> OnDrawItem;
  std::function<void(int row)> OnMouseMove;
  std::function<void(int row)> OnClick;
  std::function<void()> OnMouseLeave;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int itemIndex_ = -1;
};

// A picture widget over a Bitmap of its own, drawn as it is (the preview, the thumbnail).
class TPicture : public QWidget {
  Q_OBJECT
 public:
  explicit TPicture(QWidget* parent = nullptr);
  Bitmap Picture;
  bool Stretch = false;
  std::function<void(QMouseEvent*)> OnMouseDown, OnMouseMove, OnMouseUp;
  std::function<void()> OnMouseEnter;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
};

}  // namespace limnara
