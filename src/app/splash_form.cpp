/*
 * Builds and animates the small black window seen during start-up. The constructor draws its
 * pictures in code, prepares a hidden version label and a percentage label, and centres the window
 * on the primary screen. Animate blends the logo into the splash picture itself and paintEvent
 * copies that picture to the window, so both work on Image2 and a blend becomes visible once
 * events are processed. There is no timer: Animate runs its loops on the caller's thread and
 * returns when the last step is done.
 */
#include "app/splash_form.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "platform/event_loop.h"

namespace limnara {

// Null except while StartProgram has the splash up, so CreateWindows tests it before touching the
// labels.
TSplashForm* SplashForm = nullptr;

namespace {

// The program's name in italic serif letters, at the left of the box.
void DrawName(QPainter& p, const QRect& box, int pixelSize, const QColor& colour) {
  QFont title(QStringLiteral("DejaVu Serif"));
  // A size in pixels keeps the letters matched to the fixed box whatever the screen's dots per
  // inch.
  title.setPixelSize(pixelSize);
  title.setItalic(true);
  p.setFont(title);
  p.setPen(colour);
  p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Limnara"));
}

// Name and stroke start at x = 140, which leaves the left free: Animate blends the 124 pixel logo
// in at x = 5, so it ends at 129.
QImage DrawSplashPicture() {
  QImage image(414, 124, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient ground(0, 0, 0, 124);
  ground.setColorAt(0, QColor(18, 18, 20));
  ground.setColorAt(1, QColor(4, 4, 6));
  // A new QImage holds undefined pixels; this fill covers them all before anything is drawn on
  // top.
  p.fillRect(image.rect(), ground);
  // A loose brush stroke under the name.
  QPainterPath stroke;
  stroke.moveTo(140, 92);
  stroke.cubicTo(210, 70, 300, 104, 395, 80);
  p.setPen(QPen(QColor(150, 96, 52, 170), 9, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(stroke);
  p.setPen(QPen(QColor(214, 170, 110, 120), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(stroke.translated(2, -3));
  DrawName(p, QRect(140, 14, 270, 64), 46, QColor(236, 232, 224));
  return image;
}

QImage DrawLogo() {
  QImage image(124, 124, QImage::Format_ARGB32_Premultiplied);
  // The transparent ground lets Animate blend the logo without darkening the splash picture around
  // it.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // A palette with three dabs of paint and a pencil across it.
  QPainterPath palette;
  palette.addEllipse(QRectF(10, 22, 104, 80));
  QPainterPath thumb;
  thumb.addEllipse(QRectF(70, 64, 20, 16));
  // Subtracting the ellipse cuts a real hole, through which the picture underneath stays visible.
  p.fillPath(palette.subtracted(thumb), QColor(196, 160, 112));
  p.setPen(QPen(QColor(120, 90, 56), 2));
  p.drawPath(palette.subtracted(thumb));
  p.setPen(Qt::NoPen);
  const QColor dabs[] = {QColor(200, 50, 40), QColor(40, 110, 190), QColor(230, 190, 40)};
  const QPointF at[] = {QPointF(36, 46), QPointF(60, 36), QPointF(86, 44)};
  for (int i = 0; i < 3; ++i) {
    p.setBrush(dabs[i]);
    p.drawEllipse(at[i], 9, 8);
  }
  p.setPen(QPen(QColor(60, 60, 60), 7, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(22, 104), QPointF(100, 14));
  // The light line is 2 pixels narrower and a little shorter than the dark one, which remains as a
  // rim.
  p.setPen(QPen(QColor(230, 200, 120), 5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(26, 99), QPointF(96, 19));
  return image;
}

}  // namespace

QImage DrawBannerPicture() {
  QImage image(380, 105, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath stroke;
  stroke.moveTo(20, 80);
  stroke.cubicTo(110, 52, 230, 96, 360, 66);
  p.setPen(QPen(QColor(196, 150, 104), 10, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(stroke);
  DrawName(p, QRect(20, 4, 350, 66), 44, QColor(40, 36, 32));
  return image;
}

TSplashForm::TSplashForm() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("SplashForm"));
  setFixedSize(410, 138);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setAutoFillBackground(true);
  Image2 = DrawSplashPicture();
  Image3 = DrawLogo();
  Image1 = DrawBannerPicture();
  Label1 = new QLabel(QString::fromLatin1(kVersionLabel), this);
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  Label1->move(255, 96);
  // Stays hidden until Animate shows it.
  Label1->hide();
  Label2 = new QLabel(this);
  QPalette grey = Label2->palette();
  grey.setColor(QPalette::WindowText, QColor(0xCF, 0xCF, 0xCF));
  Label2->setPalette(grey);
  Label2->setGeometry(340, 116, 60, 18);
  Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    // QRect::center() rounds towards the top left; the margins are equal this way.
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
  }
}

void TSplashForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  p.drawImage(3, 8, Image2);
}

// setText alone waits for the next event pass; repaintNow paints the label before returning, which
// matters while the caller is busy and processes no events.
void TSplashForm::SetPercent(const QString& text, bool repaintNow) {
  Label2->setText(text);
  if (repaintNow) Label2->repaint();
}

void TSplashForm::Animate() {
  Label1->show();
  ProcessMessages();
  int shownGrey = -1, shownLeft = -1;
  for (int i = 0; i <= 15750; ++i) {
    // Over the loop grey runs from 25 to 210 (15750 / 85 = 185) and left from 255 to 318 (15750 /
    // 250 = 63).
    const int grey = i / 85 + 25, left = i / 250 + 255;
    // The label changes only every few steps; it is touched only then.
    if (grey != shownGrey) {
      QPalette pal = Label1->palette();
      pal.setColor(QPalette::WindowText, QColor(grey, grey, grey));
      Label1->setPalette(pal);
      shownGrey = grey;
    }
    if (left != shownLeft) {
      Label1->move(left, Label1->y());
      shownLeft = left;
    }
    // Events run on every 35th step so that the label's changes get painted while this loop holds
    // the thread.
    if (i % 35 == 0) ProcessMessages();
    if (i % 155 == 0) Sleep(2);
  }
  for (int n = 0; n < 126; ++n) {
    QPainter p(&Image2);
    // Each pass covers 4/255 of what is left of the old picture. After 126 passes about 14 % of it
    // would remain under the opaque parts of the logo, rounding aside. The result stays in Image2,
    // so a second call would blend on top of it.
    p.setOpacity(4.0 / 255.0);
    p.drawImage(5, 0, Image3);
    // The painter must let go of Image2 before events run, because paintEvent reads the same
    // image.
    p.end();
    update();
    ProcessMessages();
    Sleep(5);
  }
}

}  // namespace limnara
