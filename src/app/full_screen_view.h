#pragma once
// The full-screen view of a picture; a click or a key closes it. (Its second use, the
// translucent cover over the main window while a picture loads, comes with that issue.)
#include <QDialog>

#include "gfx/bitmap.h"

namespace limnara {

class TForm7 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm7(QWidget* parent = nullptr);

  // The picture shown and where it lies on the screen.
  Bitmap Image1;
  QRect Image1Rect;
  bool Image1Visible = false;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void done(int result) override;
};

extern TForm7* Form7;

}  // namespace limnara
