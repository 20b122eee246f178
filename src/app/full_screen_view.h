#pragma once
// The full-screen view of a picture, and the translucent busy cover over the main window while
// a picture loads. As the view a click or a key closes it; as the cover only the program
// takes it away.
#include <QDialog>

#include "gfx/bitmap.h"
#include "platform/timer.h"

namespace limnara {

class BusyAnimation;

class TForm7 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm7(QWidget* parent = nullptr);

  // The picture shown and where it lies on the screen.
  Bitmap Image1;
  QRect Image1Rect;
  bool Image1Visible = false;
  // The busy animation, shown only while the window serves as the cover.
  BusyAnimation* Image2 = nullptr;
  // One-shot: its tick repaints the cover at once.
  TTimer* Timer1 = nullptr;

  // The cover over the given screen rectangle, translucent, with the busy animation; not
  // shown yet.
  void PrepareCover(const QRect& bounds);
  // The cover and its animation away.
  void HideCover();

  void FormActivate();
  void FormClick();
  void FormKeyDown();
  void Image1Click();
  void FormClose();
  void Timer1Timer();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void done(int result) override;
};

extern TForm7* Form7;

}  // namespace limnara
