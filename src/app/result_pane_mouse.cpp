// The result pane's mouse: panning with inertia, dragging the placed text, the crop on the
// result, the retouch brush's strokes and the pane's menu.
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <algorithm>

#include "app/main_window.h"
#include "app/main_window_widgets.h"
#include "drawing/add_text_window.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/program_windows.h"
#include "drawing/retouch_brush_window.h"
#include "drawing/runs/manual_brush.h"
#include "platform/event_loop.h"
#include "platform/language_table.h"
#include "platform/window_helpers.h"

namespace limnara {

namespace {

// Turns a point of the zoomed picture into picture pixels: at zoom 50 a point at x 30 is picture
// column 60. The zoom must not be zero, which is why callers pass ZoomDivisor().
QPoint PicturePoint(QPoint p, int zoom) { return {p.x() * 100 / zoom, p.y() * 100 / zoom}; }

}  // namespace

// While the cross cursor is on, the new cursor is only remembered in image2Cursor_ and the pane
// keeps the cross.
void TForm1::SetResultCursor(ScreenCursor which) {
  image2Cursor_ = CursorFor(which);
  // Shown at once, not only at the next move.
  if (PaintBox2 && !Image2_.CrossCursor) PaintBox2->setCursor(image2Cursor_);
}

// At least 1, because the result is used as a divisor.
int TForm1::ZoomDivisor() const { return std::max(1, TrackBar3->Position()); }

// The point is in picture pixels, like the text's own position, and both edges count: a text at x
// 10 with width 40 is hit from 10 to 50.
bool TForm1::OnPlacedText(QPoint at) const {
  if (!Form9 || !Form9->isVisible()) return false;
  const int x = Form9->TextX, y = Form9->TextY;
  return at.x() >= x && at.x() <= x + Form9->TextWidth() && at.y() >= y && at.y() <= y + Form9->TextHeight();
}

// Moves both pictures by the same step, so they stay aligned, and only while the result still
// reaches beyond the edge the pointer is near. In a pane 400 wide with a result 1000 wide, margin
// 10 and step 4, a pointer at x 395 takes Left from -100 to -104; at -600 the right end is in view
// and nothing moves. The caller repaints.
void TForm1::EdgeScroll(QPoint screenPos, int margin, int step) {
  const QPoint c = ScrollBox2->mapFromGlobal(screenPos);
  const int SW = ScrollBox2->width(), SH = ScrollBox2->height();
  int dx = 0, dy = 0;
  if (c.x() < margin && Image2_.Left < 0) dx = step;
  if (c.x() > SW - margin && Image2_.Left > SW - Image2_.Width) dx = -step;
  if (c.y() < margin && Image2_.Top < 0) dy = step;
  if (c.y() > SH - margin && Image2_.Top > SH - Image2_.Height) dy = -step;
  Image1_.Left += dx;
  Image2_.Left += dx;
  Image1_.Top += dy;
  Image2_.Top += dy;
}

// Built at the first request and then reused; the window is its parent and deletes it.
QMenu* TForm1::ResultPaneMenu() {
  if (!PopupActionBar2) {
    PopupActionBar2 = new QMenu(this);
    PopupActionBar2->addAction(EnglishText(2), this, [this] { Guarded([this] { Savepicture1Click(); }); });
    PopupActionBar2->addAction(EnglishText(14), this,
                               [this] { Guarded([this] { Copierledessindanslepressepapier1Click(); }); });
    PopupActionBar2->addAction(EnglishText(217), this, [this] { Guarded([this] { Swap1Click(); }); });
  }
  return PopupActionBar2;
}

void TForm1::ShowResultPaneMenu(QPoint screenPos) { ResultPaneMenu()->popup(screenPos); }

void TForm1::Image2MouseDown(Qt::MouseButton button, QPoint at, QPoint screenPos) {
  // Only the retouch brush is refused here during a run. Panning and dragging the text are set up
  // before the general test of Running below, so both still work while an effect draws.
  if (fullScreenShown_ || (RetouchMode && (Running || StrokeRendering()))) return;
  Image2_.ShowHint = false;
  showResultHint_ = false;
  const QPoint p = PicturePoint(at, ZoomDivisor());
  if (button == Qt::LeftButton && !RetouchMode && !cropMode_) {
    panning_ = true;
    panVelocityX_ = panVelocityY_ = 0;
    MouseX = screenPos.x();
    MouseY = screenPos.y();
  }
  // A press on the placed text turns the pan just begun into a text drag, so at most one of the
  // two flags is set.
  if (panning_ && OnPlacedText(p)) {
    panning_ = false;
    textDragging_ = true;
    Form9->ComboBox1->setCurrentIndex(0);
    Form9->PositionPreset = 0;
  }
  if (Running) return;
  if (RetouchMode) {
    if (!Form13) return;
    // Mask, brush and saved copy are all made for the result as it is at the press.
    // StrokeMatchesResult() compares their sizes before a later dab or the release uses them.
    const Bitmap& result = Image2_.Picture;
    ManualBrushMask.Allocate(result.Width(), result.Height());
    ManualBrushBitmap = std::make_unique<Bitmap>(MakeManualBrushBitmap(Form13->Image4, Form13->BrushSize(),
                                                                     Form13->Doubled()));
    // What the dabs' tint is taken off again with at the release.
    strokeBefore_ = result;
  } else if (cropMode_) {
    CropMouseDown(Image2_, screenPos);
  } else if (button == Qt::RightButton) {
    ShowResultPaneMenu(screenPos);
  }
}

// False when no press has made a brush. Otherwise only the sizes are compared, not the pixels.
bool TForm1::StrokeMatchesResult() const {
  const Bitmap& result = Image2_.Picture;
  return ManualBrushBitmap && ManualBrushMask.Width() == result.Width() &&
         ManualBrushMask.Height() == result.Height() && strokeBefore_.Width() == result.Width() &&
         strokeBefore_.Height() == result.Height();
}

void TForm1::ManualDab(QPoint p) {
  if (!StrokeMatchesResult() || !Form13) return;
  // The destructor clears Running even when the dab throws; otherwise every later command would be
  // refused.
  struct Busy {
    bool& flag;
    ~Busy() { flag = false; }
  } busy{Running};
  Running = true;
  ManualBrushDab(Image2_.Picture, ManualBrushMask, *ManualBrushBitmap, p.x(), p.y(), Form13->Strength());
  PaintBox2->update();
}

void TForm1::Image2MouseMove(Qt::MouseButtons buttons, QPoint at, QPoint screenPos) {
  if (QuietRun) return;
  Image2_.ShowHint = Running ? false : showResultHint_;
  const QPoint p = PicturePoint(at, ZoomDivisor());
  if (textDragging_ && Form9) {
    // Past the result's edges the bars stop at their ends, and the boxes say where.
    QScrollBar* bar1 = Form9->ScrollBar1;
    QScrollBar* bar2 = Form9->ScrollBar2;
    // Centres the text on the pointer within the bar's range: with the pointer at 300 and a text
    // 80 wide, x becomes 260.
    const int x = std::clamp(p.x() - Form9->TextWidth() / 2, bar1->minimum(), bar1->maximum());
    const int y = std::clamp(p.y() - Form9->TextHeight() / 2, bar2->minimum(), bar2->maximum());
    Form9->ScrollBar1Position = x;
    Form9->ScrollBar2Position = y;
    Form9->Edit2->setText(QString::number(x));
    Form9->Edit3->setText(QString::number(y));
    EdgeScroll(screenPos, 10, 4);
    RepaintPanes();
    return;
  }
  if (panning_) {
    ImageMouseMove(screenPos);
    return;
  }
  // Text drag and pan have returned by now; what follows must not touch the result while a run, a
  // stroke or a live preview draws.
  if (Running || StrokeRendering() || (Form4 && Form4->PreviewUnderWay())) return;
  if (RetouchMode) {
    if (buttons.testFlag(Qt::LeftButton)) ManualDab(p);
    const QPoint c = ScrollBox2->mapFromGlobal(screenPos);
    const int x = c.x(), y = c.y(), SW = ScrollBox2->width(), SH = ScrollBox2->height();
    int& L = Image2_.Left;
    int& T = Image2_.Top;
    const int w = Image2_.Width, h = Image2_.Height, L0 = L, T0 = T;
    // Within 50 pixels of an edge the result scrolls faster the closer the pointer comes: y 49
    // gives a step of 1, y 20 gives (50 - 20) / 3 + 1 = 11.
    if (y < 50 && T < 0) T += (50 - y) / 3 + 1;
    if (x < 50 && L < 0) L += (50 - x) / 3 + 1;
    if (y > SH - 50 && T > SH - h) T -= (y - SH + 50) / 3 + 1;
    if (x > SW - 50 && L > SW - w) L -= (x - SW + 50) / 3 + 1;
    if (L != L0 || T != T0) {
      // Only the result was moved, so the source is centred on it again: with a result 1200 wide
      // at -200 and a source 1000 wide, the source goes to -100.
      Image1_.Left = L + (w - Image1_.Width) / 2;
      Image1_.Top = T + (h - Image1_.Height) / 2;
      RepaintPanes();
    }
    return;
  }
  if (cropMode_ && cropDragging_) {
    CropMouseMove(screenPos);
  } else if (!cropMode_) {
    image2Cursor_ = OnPlacedText(p) ? QCursor(Qt::SizeAllCursor) : CursorFor(ScreenCursor::Hand);
  }
}

void TForm1::Image2MouseUp(Qt::MouseButton, QPoint at, QPoint screenPos) {
  // Cleared before the tests below, so that a release during a run still ends the drag.
  panning_ = false;
  textDragging_ = false;
  if (Running || StrokeRendering()) return;
  if (RetouchMode) {
    // Inside a live preview's drawing the stroke would run its effect within the preview's; the
    // moves were refused meanwhile, so there is no dab to take back either.
    if (Form4 && Form4->PreviewUnderWay()) {
      EndStroke();
      return;
    }
    RenderStroke(PicturePoint(at, ZoomDivisor()));
  } else if (cropMode_) {
    CropMouseUp(screenPos);
  } else if (std::abs(panVelocityX_) >= 8 && std::abs(panVelocityY_) >= 8) {
    AccelTimer->SetInterval(100);
  }
}

// Without the brush StrokeMatchesResult() is false, so no dab lands until the next press makes a
// new one.
void TForm1::EndStroke() {
  ManualBrushMask.Refill();
  ManualBrushBitmap.reset();
  strokeBefore_ = Bitmap();
}

// Takes the dabs back by copying the whole saved result over the current one, which needs equal
// sizes. A stroke being rendered is left alone, since RenderStroke() ends it itself.
void TForm1::AbandonStroke() {
  if (StrokeRendering()) return;
  if (StrokeMatchesResult()) {
    Image2_.Picture.canvas().BitBlt(0, 0, strokeBefore_.Width(), strokeBefore_.Height(), strokeBefore_, 0, 0);
    PaintBox2->update();
  }
  EndStroke();
}

void TForm1::RenderStroke(QPoint p) {
  // Only a press that made the brush starts a stroke, and only on the picture it was made for
  // (the undo keys can change the result meanwhile).
  if (!StrokeMatchesResult() || !Form4 || !Form13) {
    EndStroke();
    return;
  }
  const int effect = Form4->EffectIndex;
  Form4->PreviewEffect = effect;
  SetStrokeRendering(true);
  Running = true;
  // Runs on every way out from here, the early return and an exception included.
  struct Finish {
    TForm1& form;
    ~Finish() {
      form.Running = false;
      form.SetStrokeRendering(false);
      form.EndStroke();
      // The effect's routine showed the run's menu and progress; no full run follows to take
      // them down.
      if (form.RunDisplayShown()) form.ProgressEnd();
    }
  } finish{*this};

  // Where the result is larger than the source both ways, the source lies centred on it, and the
  // offset is the border in picture pixels. At zoom 50, shown widths of 600 and 400 give 100 * 100
  // / 50 = 200.
  int offX = 0, offY = 0;
  if (Image2_.Width > Image1_.Width && Image2_.Height > Image1_.Height) {
    offX = ((Image2_.Width - Image1_.Width) / 2) * 100 / ZoomDivisor();
    offY = ((Image2_.Height - Image1_.Height) / 2) * 100 / ZoomDivisor();
  }
  // The release adds a last dab, so a click without any move still paints.
  ManualBrushDab(Image2_.Picture, ManualBrushMask, *ManualBrushBitmap, p.x(), p.y(), Form13->Strength());
  if (!ManualBrushMask.Touched()) {
    // Every dab missed the picture: there is nothing to take back and nothing to draw.
    Form4->PreviewEffect = 0;
    return;
  }
  Bitmap& result = Image2_.Picture;
  // The dabs only tinted the result to show the stroke. The tint goes first, so that the effect
  // draws on the real pixels.
  const TRect patch = ManualStrokePatch(ManualBrushMask);
  // The tint lies only on touched cells, all inside the patch.
  result.canvas().BitBlt(patch.left, patch.top, patch.Width(), patch.Height(), strokeBefore_, patch.left, patch.top);
  Form4->hide();
  try {
    limnara::RenderManualStroke(ProgramContext(), result, Image1_.Picture, ManualBrushMask, offX, offY);
  } catch (...) {
    // The saved copy is still there: Finish empties it only after this block has rethrown.
    result.canvas().BitBlt(patch.left, patch.top, patch.Width(), patch.Height(), strokeBefore_, patch.left,
                           patch.top);
    PaintBox2->update();
    throw;
  }
  Label4->setText(Form4->Edit1->text() + QStringLiteral("   "));
  PaintBox2->update();
  // Cleared before the history step, while the stroke-rendering flag stays set until Finish and
  // keeps further brush presses out.
  Running = false;
  if (effect == EffectNumber(TEffectKind::MergeSourceResult)) Form4->PreviewEffect = 0;
  SaveToHistory(2);
  if (Form13->isVisible()) Form13->activateWindow();
}

}  // namespace limnara
