/*
 * Shows a sample picture of one effect in a frameless window that fades in, drawing each sample
 * when it is first needed and keeping it in ImageList1. The effect list's painting calls
 * ShowSample, which shows a kept sample at once or queues DrawSample for later. shownSample_ holds
 * the number wanted last, so a queued draw that has been overtaken by another row does nothing.
 * Showing the window starts the fade and repeats a request made while it was hidden; hiding it
 * sets the fade back to its start.
 */
#include "drawing/effect_sample_popup.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "drawing/drawing_parameters_window.h"
#include "drawing/runs/effect_runs.h"
#include "drawing/start_pictures.h"
#include "effects/geometry.h"
#include "effects/headless_host.h"
#include "gfx/random.h"
#include "platform/event_loop.h"
#include "platform/window_helpers.h"

namespace limnara {

TForm16* Form16 = nullptr;

namespace {

// Milliseconds before the first fade step and between the later ones. Opacity climbs from 0 to 225
// in 45 steps of 5, so the fade ends about 750 + 44 * 30 = 2070 ms after showing.
constexpr int kFadeDelay = 750;
constexpr int kFadeStep = 30;

}  // namespace

int SampleNumberOfRow(int row) {
  if (row < 0 || row >= kEffectListRows || IsHeadingRow(row)) return -1;
  // Counts the effect rows above this one: with headings at rows 0 and 3, row 4 has rows 1 and 2
  // before it and gets number 2.
  int effectRowsBefore = 0;
  for (int above = 0; above < row; ++above)
    if (!IsHeadingRow(above)) ++effectRowsBefore;
  return effectRowsBefore;
}

// Inverse of SampleNumberOfRow, found by trying the rows in turn. It is meant for numbers from 0
// up, because headings give -1 as well.
int RowOfSampleNumber(int sample) {
  for (int row = 0; row < kEffectListRows; ++row)
    if (SampleNumberOfRow(row) == sample) return row;
  return -1;
}

Bitmap RenderEffectSample(int n) {
  // The effects draw the samples themselves, once each, as the live preview draws them at
  // zoom 100, on a context of their own: the windows' sliders and flags stay as they are.
  static std::unique_ptr<HeadlessHost> host;
  // The host is kept between samples, so the fields an earlier sample may have changed are set
  // again below before each drawing.
  if (!host) host = std::make_unique<HeadlessHost>();
  const int effect = RowToEffect(RowOfSampleNumber(n));
  HeadlessParamsWindow& form4 = host->form4;
  host->form1.source = StartSourcePicture();
  host->form1.result = StartResultPicture();
  host->form1.Running = false;
  host->form2.CancelRequested = false;
  form4.SetSlots(ParamDefaults(effect));
  form4.EffectIndex = effect;
  form4.PreviewEffect = 0;
  form4.PreviewZoom = 100;
  // Centres the 200-pixel crop: a source 600 wide gives 300 - 100 = 200, so columns 200 to 399. A
  // source narrower than 200 starts at 0.
  form4.PreviewCropX = std::max(0, host->form1.source.Width() / 2 - 100);
  form4.PreviewCropY = std::max(0, host->form1.source.Height() / 2 - 100);
  form4.visible = true;
  form4.preview = Bitmap(200, 200);
  // Drawing a sample leaves the program's random sequence where it was.
  const std::uint32_t seed = RandSeed;
  // The seed depends on n alone, so an effect that uses random numbers gets the same sequence
  // whenever its sample is drawn.
  RandSeed = 0x5EED0000u + static_cast<std::uint32_t>(n);
  bool drawn = true;
  try {
    ComputePreview(host->Context());
  } catch (...) {
    // A failed effect must not stop the list: the sample then shows the untouched source, and the
    // random seed is still put back below.
    drawn = false;
  }
  RandSeed = seed;
  form4.visible = false;
  Bitmap sample(kEffectSampleSide, kEffectSampleSide);
  Bitmap inside(196, 196);
  if (drawn) {
    // Inside the preview's frame.
    inside.canvas().BitBlt(0, 0, 196, 196, form4.preview, 2, 2);
  } else {
    // The same area the preview would have shown, with the same 2 pixels left off at the edge.
    inside.canvas().BitBlt(0, 0, 196, 196, host->form1.source, form4.PreviewCropX + 2, form4.PreviewCropY + 2);
  }
  ResizeBilinear(inside, sample);
  return sample;
}

TForm16::TForm16(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form16"));
  // The popup must not take the keyboard from the drawing-parameters window while the user moves
  // through the list.
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  // The picture's 195 pixels plus 3 pixels of frame on either side.
  setFixedSize(201, 201);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setAutoFillBackground(true);
  Image1 = new TPicture(this);
  Image1->setGeometry(3, 3, kEffectSampleSide, kEffectSampleSide);
  Image1->Stretch = true;
  Timer1 = new TTimer(this, kFadeDelay, false);
  Timer1->OnTimer = [this] { Timer1Timer(); };
  SampleRenderer = RenderEffectSample;
  SetOpacity(this, 0);
}

void TForm16::ShowSample(int n) {
  if (n < 0 || n >= kEffectSampleCount) return;
  const bool changed = n != shownSample_;
  // Recorded even when nothing can be drawn yet, because showEvent and DrawSample look here for
  // the sample wanted.
  shownSample_ = n;
  if (ImageList1[n]) {
    if (changed) {
      Image1->Picture = *ImageList1[n];
      Image1->update();
    }
    return;
  }
  if (!isVisible() || !SampleRenderer) return;
  // Drawn outside the list's painting, which asked for it.
  QTimer::singleShot(0, this, [this, n] { DrawSample(n); });
}

void TForm16::DrawSample(int n) {
  // Only the sample still wanted, and never nested in a computation that lets events through
  // (the effects share tables and the random sequence with it).
  if (shownSample_ != n || !isVisible() || ImageList1[n]) return;
  // Tries again in 100 ms, and the checks above run anew then, so a retry for a row the mouse has
  // left ends there.
  if (InsideProcessMessages()) {
    QTimer::singleShot(100, this, [this, n] { DrawSample(n); });
    return;
  }
  Guarded([&] {
    // The entry is filled only when the renderer returns; after an exception it stays empty and a
    // later request draws again.
    ImageList1[n] = SampleRenderer(n);
    Image1->Picture = *ImageList1[n];
    Image1->update();
  });
}

void TForm16::Timer1Timer() {
  if (opacity_ <= 224) {
    Timer1->SetInterval(kFadeStep);
    opacity_ += 5;
    SetOpacity(this, opacity_);
  } else {
    // Fully faded in: the timer stops, with the long delay set ready for the next showing.
    Timer1->SetInterval(kFadeDelay);
    Timer1->SetEnabled(false);
  }
}

void TForm16::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Timer1->SetEnabled(true);
  // ShowSample draws nothing while the popup is hidden, so a request from that time is made again
  // now.
  if (shownSample_ >= 0 && !ImageList1[shownSample_]) {
    const int n = shownSample_;
    shownSample_ = -1;
    ShowSample(n);
  }
}

void TForm16::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  Timer1->SetEnabled(false);
  Timer1->SetInterval(kFadeDelay);
  // Back to transparent, so that the next showing does not flash up at the old opacity.
  opacity_ = 0;
  SetOpacity(this, 0);
  if (Form4 && Form4->isVisible()) Form4->activateWindow();
}

void TForm16::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && Form4) {
    // Should the popup get the arrow keys after all, they go to the drawing-parameters window's
    // key handler.
    Form4->FormKeyDown(event->key());
    return;
  }
  QDialog::keyPressEvent(event);
}

void TForm16::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  // The white frame, three pixels wide.
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRect(0, 0, width(), 3);
  p.drawRect(0, height() - 3, width(), 3);
  p.drawRect(0, 0, 3, height());
  p.drawRect(width() - 3, 0, 3, height());
}

}  // namespace limnara
