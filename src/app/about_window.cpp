/*
 * Runs the About window, whose banner turns like a printed drum in the top panel. The constructor
 * builds the wide banner once; showing the window leads to FormActivate, which starts a timer, and
 * each tick projects the next stretch of banner into frame_ and puts it on Image2. Closing takes
 * two stages while the drum turns: closeEvent and reject both ask CloseRequested, which stops the
 * drum and leaves Timer1 to finish the dialog. StopRequested and the two timers hold that state,
 * and FormActivate resets it.
 */
#include "app/about_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/copyright_notice.h"
#include "app/splash_form.h"
#include "drawing/window_language.h"
#include "platform/desktop.h"
#include "platform/language_table.h"
#include "platform/window_helpers.h"

namespace limnara {

TForm3* Form3 = nullptr;

namespace {
constexpr int kBannerWidth = 1225;
constexpr int kBannerHeight = 110;
constexpr int kFrameWidth = 235;
// Offsets of -112 to 112 around this centre fill columns 5 to 229 of the frame; the columns
// outside keep their white fill.
constexpr int kDrumCentre = 117;
// A fixed frame rate for the drum, whatever the machine's speed.
constexpr int kBannerTickMs = 20;
constexpr int kCloseDelayMs = 300;
constexpr const char* kWebSite = "http://limnara.example.org";

// The banner carries the splash window's hidden picture and its version text; the splash
// exists while the windows are made, and the About window is made then.
QImage BuildAboutBanner() {
  // DrawBannerFrame reads the rows as QRgb, so the format has to stay 32 bits per pixel.
  QImage banner(kBannerWidth, kBannerHeight, QImage::Format_RGB32);
  banner.fill(Qt::white);
  QPainter p(&banner);
  p.drawImage(250, 0, SplashForm ? SplashForm->Image1 : DrawBannerPicture());
  const QString versionText = SplashForm ? SplashForm->Label1->text() : QString::fromLatin1(kVersionLabel);
  QFont version(QStringLiteral("Arial"));
  version.setPointSize(11);
  p.setFont(version);
  p.setPen(Qt::red);
  // drawText takes the baseline; adding the ascent makes 82 the top of the text.
  p.drawText(535, 82 + QFontMetrics(version).ascent(), versionText);
  QFont line(QStringLiteral("Arial"));
  line.setPointSize(15);
  p.setFont(line);
  p.setPen(QColor(128, 128, 128));
  p.drawText(640, 40 + QFontMetrics(line).ascent(), QStringLiteral("From photographs to drawings"));
  return banner;
}
}  // namespace

// Points half a degree apart round the front of a drum of radius 112, seen from ahead: entry 0 is
// 112, entry 180 is 0 and entry 360 is -112. Neighbours differ by at most one, so no column
// between the rims stays unpainted.
const std::array<int, 361>& BannerOffsets() {
  static const std::array<int, 361> offsets = [] {
    std::array<int, 361> o{};
    for (int i = 0; i <= 360; ++i) o[i] = static_cast<int>(std::floor(std::cos(i * 0.008726646) * 112));
    return o;
  }();
  return offsets;
}

// c must lie in 0..width - 1, since the wrap is tested only after a read. Counting i down lays 361
// banner columns from the left rim to the right; where several land on one target column, the last
// one stays.
void DrawBannerFrame(const QImage& banner, int c, QImage* target) {
  const auto& offsets = BannerOffsets();
  const int width = banner.width();
  for (int y = 0; y < banner.height() && y < target->height(); ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(banner.constScanLine(y));
    auto* to = reinterpret_cast<QRgb*>(target->scanLine(y));
    int a = c;
    for (int i = 360; i >= 0; --i) {
      const int x = offsets[i] + kDrumCentre;
      // Darkens towards the rims: nothing is taken off at the centre, 56 levels at offset 112.
      const int dark = std::abs(offsets[i]) / 2;
      const QRgb s = from[a];
      if (x >= 0 && x < target->width())
        to[x] = qRgb(std::clamp(qRed(s) - dark, 0, 255), std::clamp(qGreen(s) - dark, 0, 255),
                     std::clamp(qBlue(s) - dark, 0, 255));
      if (++a >= width) a = 0;
    }
  }
}

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(EnglishText(23));
  setFixedSize(233, 193);
  SetFixedLightBackground(this, QColor(0xE0, 0xE0, 0xE0));
  SetStayOnTop(this, true);

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(0, 0, 230, 110);
  Panel1->setAutoFillBackground(true);
  QPalette white = Panel1->palette();
  white.setColor(QPalette::Window, Qt::white);
  Panel1->setPalette(white);
  Image2 = new QLabel(Panel1);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setGeometry(-5, 0, kFrameWidth, kBannerHeight);

  QFont link(QStringLiteral("Arial"));
  link.setItalic(true);
  Label1 = new QLabel(QString::fromLatin1(kWebSite), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setFont(link);
  Label1->setCursor(Qt::PointingHandCursor);
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setGeometry(0, 124, 233, 20);
  // QLabel has no clicked signal, so eventFilter picks up the mouse releases.
  Label1->installEventFilter(this);
  Label2 = new QLabel(QStringLiteral("Notice"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setAlignment(Qt::AlignCenter);
  Label2->setGeometry(0, 154, 233, 20);
  Label2->hide();
  Label3 = new QLabel(QStringLiteral("Avertissement"), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->setAlignment(Qt::AlignCenter);
  Label3->setGeometry(0, 154, 233, 20);
  for (QLabel* notice : {Label2, Label3}) {
    notice->setCursor(Qt::PointingHandCursor);
    notice->installEventFilter(this);
  }

  AboutBanner = BuildAboutBanner();
  StopRequested = false;

  Timer1 = new QTimer(this);
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  bannerTimer_ = new QTimer(this);
  bannerTimer_->setInterval(kBannerTickMs);
  connect(bannerTimer_, &QTimer::timeout, this, [this] { BannerTick(); });
}

bool TForm3::BannerRunning() const { return bannerTimer_->isActive(); }

void TForm3::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

void TForm3::FormActivate() {
  StopRequested = false;
  const bool french = LanguageIs("French");
  Label3->setVisible(french);
  Label2->setVisible(!french);
  // Cancels a close still waiting, so a window activated again within the delay stays open and its
  // drum starts afresh.
  Timer1->stop();
  // A second activation while the drum turns goes on with the same animation.
  if (BannerRunning()) return;
  frame_ = QImage(kFrameWidth, kBannerHeight, QImage::Format_RGB32);
  frame_.fill(Qt::white);
  column_ = 0;
  // Draws the first frame at once instead of one interval later.
  BannerTick();
  bannerTimer_->start();
}

void TForm3::BannerTick() {
  DrawBannerFrame(AboutBanner, column_, &frame_);
  Image2->setPixmap(QPixmap::fromImage(frame_));
  // One column per tick: a full turn takes 1225 x 20 ms, about 24.5 seconds.
  column_ = (column_ + 1) % kBannerWidth;
}

// True lets the caller close now; false means the drum has just been stopped and Timer1 will end
// the dialog after the delay.
bool TForm3::CloseRequested() {
  // With the drum at rest, or at a second request, the window goes at once.
  if (!BannerRunning() || StopRequested) {
    Timer1->stop();
    return true;
  }
  StopRequested = true;
  bannerTimer_->stop();
  Timer1->start(kCloseDelayMs);
  return false;
}

void TForm3::closeEvent(QCloseEvent* event) {
  if (CloseRequested()) {
    bannerTimer_->stop();
    // For a visible dialog the base class calls reject, which asks CloseRequested again; with the
    // drum stopped the answer is still true.
    QDialog::closeEvent(event);
  } else {
    event->ignore();
  }
}

void TForm3::reject() {
  if (CloseRequested()) {
    bannerTimer_->stop();
    QDialog::reject();
  }
}

void TForm3::Timer1Timer() {
  Timer1->stop();
  bannerTimer_->stop();
  // The delayed way ends with Accepted, whereas QDialog::reject gives Rejected.
  QDialog::done(QDialog::Accepted);
}

void TForm3::Label1Click() {
  OpenWebPage(QString::fromLatin1(kWebSite));
  // While the drum turns this only begins the delayed close.
  close();
}

void TForm3::Label3Click() {
  // Changing the opacity instead of hiding avoids a new showEvent, and with it FormActivate, when
  // the notice is done. The drum's timer runs on inside exec.
  SetOpacity(this, 0);
  {
    TCopyright notice;
    notice.exec();
  }
  SetOpacity(this, 255);
}

bool TForm3::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    if (watched == Label1) Label1Click();
    else if (watched == Label2 || watched == Label3) Label3Click();
  }
  return QDialog::eventFilter(watched, event);
}

// --- texts ---

void TForm3::ApplyLanguageTable(const LanguageTable& table) {
  setWindowTitle(table.Line(23));
  // Only the shown text changes; a click still opens kWebSite.
  Label1->setText(table.Line(40));
  Label1->setToolTip(table.Line(41));
  // The choice follows LanguageIs, not the table, so the current language must be set before this
  // call.
  const bool french = LanguageIs("French");
  Label3->setVisible(french);
  Label2->setVisible(!french);
}

}  // namespace limnara
