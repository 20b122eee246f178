#include "app/full_screen_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/main_window.h"
#include "platform/bitmap_image.h"

namespace limnara {

TForm7* Form7 = nullptr;

TForm7::TForm7(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form7"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TForm7::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  if (Image1Visible && !Image1.Empty()) p.drawImage(Image1Rect, WrapBitmap(Image1));
}

void TForm7::mousePressEvent(QMouseEvent* event) {
  const bool onPicture = Image1Visible && Image1Rect.contains(event->position().toPoint());
  if (onPicture || (Form1 && Form1->FullScreenShown)) close();
}

void TForm7::keyPressEvent(QKeyEvent*) {
  if (Form1 && Form1->FullScreenShown) close();
}

void TForm7::done(int result) {
  QDialog::done(result);
  // The click that closed the view must start neither a pan nor a crop.
  if (Form1) {
    Form1->Panning = false;
    Form1->Timer2->SetInterval(300);
  }
}

}  // namespace limnara
