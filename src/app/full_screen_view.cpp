#include "app/full_screen_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/busy_animation.h"
#include "app/main_window.h"
#include "platform/bitmap_image.h"
#include "platform/event_loop.h"
#include "platform/window_helpers.h"

namespace limnara {

TForm7* Form7 = nullptr;

TForm7::TForm7(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form7"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_OpaquePaintEvent);
  Image2 = new BusyAnimation(this);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->hide();
  Timer1 = new TTimer(this);
  Timer1->OnTimer = [this] { Timer1Timer(); };
}

void TForm7::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  if (Image1Visible && !Image1.Empty()) p.drawImage(Image1Rect, WrapBitmap(Image1));
}

void TForm7::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The window takes the focus as it comes up on top; what it does then is its activation.
  FormActivate();
}

void TForm7::PrepareCover(const QRect& bounds) {
  setGeometry(bounds);
  Image1Visible = false;
  SetOpacity(this, 128);
  Image2->show();
}

void TForm7::HideCover() {
  Image2->Stop();
  Image2->hide();
  hide();
}

void TForm7::FormActivate() {
  if (Image2->isHidden()) return;
  Image2->move(width() / 2 - Image2->width() / 2, height() / 2 - Image2->height() / 2);
  Image2->Start();
  repaint();
}

void TForm7::FormClick() {
  if (Form1 && Form1->FullScreenShown()) close();
}

void TForm7::FormKeyDown() {
  if (Form1 && Form1->FullScreenShown()) close();
}

void TForm7::Image1Click() { close(); }

void TForm7::mousePressEvent(QMouseEvent* event) {
  if (Image1Visible && Image1Rect.contains(event->position().toPoint()))
    Image1Click();
  else
    FormClick();
}

// Every key, Esc included, goes to the window's own handler: as the cover it must not close.
void TForm7::keyPressEvent(QKeyEvent*) { FormKeyDown(); }

void TForm7::done(int result) {
  QDialog::done(result);
  FormClose();
}

void TForm7::FormClose() {
  // The click that closed the view must start neither a pan nor a crop.
  if (Form1) {
    Form1->SetPanning(false);
    Form1->Timer2()->SetInterval(300);
  }
}

void TForm7::Timer1Timer() {
  Timer1->SetInterval(0);
  if (Image2->isHidden()) return;
  repaint();
  ProcessMessages();
}

}  // namespace limnara
