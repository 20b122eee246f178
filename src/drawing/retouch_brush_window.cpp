/*
 * Lets the user set the retouch brush's size, strength and doubling, and previews the brush on
 * white. Both sliders end in TrackBar1Change, which rescales the shape kept in Image4, applies the
 * strength and has Form4 rebuild the screen cursor; the check box rebuilds the cursor alone. The
 * first show places the window and draws the preview, and closing goes through done() to
 * FormClose, which ends retouch mode. The event filter sends keyboard focus away from the sliders
 * and turns their wheel events into size changes.
 */
#include "drawing/retouch_brush_window.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QPushButton>
#include <QWheelEvent>
#include <algorithm>

#include "drawing/drawing_parameters_window.h"
#include "drawing/main_window_host.h"
#include "drawing/program_windows.h"
#include "effects/geometry.h"
#include "platform/event_loop.h"
#include "platform/window_helpers.h"

namespace limnara {

TForm13* Form13 = nullptr;
// Button4Click of Form4 allocates it at the result's size when retouch mode starts.
TManualBrushMask ManualBrushMask;
std::unique_ptr<Bitmap> ManualBrushBitmap;

namespace {

QPixmap Symbol(bool big) {
  Bitmap b(24, 24);
  b.Fill(clWhite);
  b.canvas().Brush.Color = clBlack;
  b.canvas().Pen.Color = clBlack;
  const int r = big ? 10 : 4;
  b.canvas().Ellipse(12 - r, 12 - r, 12 + r, 12 + r);
  // The QImage only borrows the pixels of b, which go when this function returns; copy() gives the
  // pixmap's source its own memory.
  return QPixmap::fromImage(QImage(b.Bits(), 24, 24, b.Stride(), QImage::Format_BGR888).copy());
}

}  // namespace

TForm13::TForm13(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form13"));
  setWindowTitle(QStringLiteral("Retouch brush"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(259, 283);
  Image4 = ManualBrushShape();

  Shape1 = new QLabel(this);
  Shape1->setGeometry(29, 9, 202, 202);
  Shape1->setFrameShape(QFrame::Box);
  Image1 = new TPicture(this);
  Image1->setGeometry(30, 10, 200, 200);
  Image1->Picture = Bitmap(200, 200);
  Image2 = new QLabel(this);
  Image2->setGeometry(8, 222, 24, 24);
  Image2->setPixmap(Symbol(true));
  Image3 = new QLabel(this);
  Image3->setGeometry(8, 252, 24, 24);
  Image3->setPixmap(Symbol(false));

  TrackBar1 = new TTrackBar(this);
  TrackBar1->SetRange(kManualBrushMinSize, kManualBrushMaxSize);
  TrackBar1->SetPosition(kManualBrushDefaultSize);
  TrackBar1->setTickInterval(10);
  TrackBar1->setTickPosition(QSlider::TicksBelow);
  TrackBar1->setGeometry(36, 220, 160, 28);
  TrackBar2 = new TTrackBar(this);
  TrackBar2->SetRange(5, 100);
  TrackBar2->SetPosition(kManualBrushDefaultStrength);
  TrackBar2->setTickInterval(10);
  TrackBar2->setTickPosition(QSlider::TicksBelow);
  TrackBar2->setGeometry(36, 250, 160, 28);
  CheckBox1 = new QCheckBox(QStringLiteral("X 2"), this);
  CheckBox1->setGeometry(202, 224, 52, 20);

  // Focus targets outside the visible area, so that no slider keeps the keyboard.
  Button1 = new QPushButton(QStringLiteral("Dummy"), this);
  Button1->setGeometry(300, 300, 40, 20);
  Button2 = new QPushButton(this);
  Button2->setGeometry(300, 330, 40, 20);

  // Attached after the ranges and positions are set, so the defaults above do not run the handler
  // on a half-built window.
  TrackBar1->OnChange = [this] { Guarded([this] { TrackBar1Change(); }); };
  TrackBar2->OnChange = TrackBar1->OnChange;
  connect(CheckBox1, &QCheckBox::clicked, this, [this] { Guarded([this] { CheckBox1Click(); }); });
  // Focus and wheel events go to the sliders first, so the dialog sees them only through this
  // filter.
  TrackBar1->installEventFilter(this);
  TrackBar2->installEventFilter(this);
  FormCreate();
}

int TForm13::BrushSize() const { return TrackBar1->Position(); }
int TForm13::Strength() const { return TrackBar2->Position(); }
bool TForm13::Doubled() const { return CheckBox1->isChecked(); }

void TForm13::FormCreate() {
  FirstRun = false;
  TrackBar1->OnMouseUp = [this] { TBMouseUp(); };
  TrackBar2->OnMouseUp = TrackBar1->OnMouseUp;
}

void TForm13::FormShow() {
  // FirstRun turns true once the set-up below has run, so a later show neither moves the window
  // nor redraws the brush.
  if (FirstRun) return;
  if (MainForm) move(MainForm->Window()->x() + 25, MainForm->Window()->y() + 140);
  TrackBar1Change();
  FirstRun = true;
  Button1->setFocus();
  NormalizeTopMosts();
  SetStayOnTop(this, true);
  RestoreTopMosts();
}

// Also reached from Button4Click, which has already cleared RetouchMode; when the user closes the
// window, it is cleared here.
void TForm13::FormClose() {
  if (MainForm) {
    MainForm->AbandonStroke();
    MainForm->RetouchMode = false;
    MainForm->SetResultCursor(ScreenCursor::Hand);
  }
  // While this request is up, the run dispatcher's Timer1Timer starts no run and tries again at
  // its next tick.
  BatchWindow().CancelRequested = true;
  ReleaseScreenCursor(ScreenCursor::RetouchBrush);
  if (Form4) Form4->Show();
}

void TForm13::FormMouseWheel(int delta) {
  // Wheel up shrinks the brush and wheel down enlarges it, in steps of 5 held to the slider's
  // range: 8 goes to 5, not 3. A delta of 0 changes nothing.
  if (delta > 0)
    TrackBar1->SetPosition(std::max(TrackBar1->Position() - 5, kManualBrushMinSize));
  else if (delta < 0)
    TrackBar1->SetPosition(std::min(TrackBar1->Position() + 5, kManualBrushMaxSize));
}

void TForm13::TrackBar1Change() {
  ReleaseScreenCursor(ScreenCursor::RetouchBrush);
  if (MainForm) MainForm->SetResultCursor(ScreenCursor::Hand);
  const int s = BrushSize(), t = Strength();
  Bitmap picture(s, s);
  // Scales from the untouched shape each time, so repeated size changes do not add up their
  // blurring.
  ResizeBilinear(Image4, picture);
  if (Form4) Form4->CreateCursor();
  for (int y = 0; y < s; ++y) {
    std::uint8_t* row = picture.ScanLine(y);
    // The row holds three bytes a pixel, and each channel gets the same strength.
    for (int i = 0; i < 3 * s; ++i) row[i] = static_cast<std::uint8_t>(ManualBrushPreviewChannel(row[i], t));
  }
  Image1->Picture.Fill(clWhite);
  // Centres the brush in the 200-pixel picture: size 50 starts at 75, and size 199 starts at 1 and
  // still fits.
  Image1->Picture.canvas().Draw(100 - s / 2, 100 - s / 2, picture);
  Image1->update();
  // Outside retouch mode the pane keeps the hand set above.
  if (MainForm && MainForm->RetouchMode) MainForm->SetResultCursor(ScreenCursor::RetouchBrush);
}

void TForm13::CheckBox1Click() {
  // The focus event this raises passes through eventFilter to TrackBar1Enter, so the focus ends on
  // Button2.
  TrackBar1->setFocus();
  ReleaseScreenCursor(ScreenCursor::RetouchBrush);
  if (MainForm) MainForm->SetResultCursor(ScreenCursor::Hand);
  if (Form4) Form4->CreateCursor();
  if (MainForm && MainForm->RetouchMode) MainForm->SetResultCursor(ScreenCursor::RetouchBrush);
}

void TForm13::TBMouseUp() { Button1->setFocus(); }
void TForm13::TrackBar1Enter() { Button2->setFocus(); }
void TForm13::TrackBar2Enter() { Button2->setFocus(); }

void TForm13::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  closed_ = false;
  Guarded([this] { FormShow(); });
}

void TForm13::closeEvent(QCloseEvent* event) {
  // The close box and Alt+F4 end in done() as Esc and close() do.
  QDialog::closeEvent(event);
}

void TForm13::done(int result) {
  QDialog::done(result);
  // closed_ starts true and showEvent clears it, so FormClose runs once per showing and not for a
  // window never shown. It is set before the call so that a nested done() does not repeat the
  // work.
  if (!closed_) {
    closed_ = true;
    Guarded([this] { FormClose(); });
  }
}

void TForm13::wheelEvent(QWheelEvent* event) {
  Guarded([&] { FormMouseWheel(event->angleDelta().y()); });
  event->accept();
}

bool TForm13::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    if (watched == TrackBar1) TrackBar1Enter();
    if (watched == TrackBar2) TrackBar2Enter();
  } else if (event->type() == QEvent::Wheel && (watched == TrackBar1 || watched == TrackBar2)) {
    // The wheel over a slider changes the size as over the rest of the window.
    wheelEvent(static_cast<QWheelEvent*>(event));
    // Stops the slider from handling the wheel as well, which would move it a second time or
    // change the strength.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace limnara
