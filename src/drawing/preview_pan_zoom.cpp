// Panning the live preview with the mouse and zooming it with its slider: both move the crop of
// the source the preview shows and let the preview compute again a moment later.
#include <QCursor>
#include <QScopedValueRollback>
#include <QToolTip>
#include <algorithm>

#include "drawing/drawing_parameters_window.h"
#include "drawing/main_window_host.h"
#include "drawing/program_windows.h"
#include "effects/effect_runtime.h"
#include "platform/event_loop.h"

namespace limnara {

// The timer stays off and the computation is asked to cancel during a drag; Image2MouseUp enables
// the timer again.
void TForm4::Image2MouseDown(int x, int y) {
  Timer1->SetEnabled(false);
  RequestCancel();
  previewPanning_ = true;
  panLastX_ = x;
  panLastY_ = y;
  PreviewZoom = 125 - TrackBar6->Position();
}

void TForm4::Image2MouseMove(int x, int y) {
  if (previewPanning_) PanStep(x, y);
}

void TForm4::PanStep(int x, int y) {
  const int zoom = std::max(1, PreviewZoom);
  // Mouse pixels become source pixels: at zoom 50 a drag of 10 to the right moves the crop 20 to
  // the left, so the picture follows the pointer.
  PreviewCropX -= (x - panLastX_) * 100 / zoom;
  PreviewCropY -= (y - panLastY_) * 100 / zoom;
  if (PreviewCropX < 0) PreviewCropX = 0;
  if (PreviewCropY < 0) PreviewCropY = 0;
  // The preview covers 200 source pixels at zoom 100 and 400 at zoom 50.
  const int side = 20000 / zoom;
  PreviewCropWidth = PreviewCropHeight = side;
  const int sourceWidth = MainForm ? MainForm->SourceWidth() : 0;
  const int sourceHeight = MainForm ? MainForm->SourceHeight() : 0;
  if (PreviewCropX > sourceWidth - side) PreviewCropX = sourceWidth - side;
  if (PreviewCropY > sourceHeight - side) PreviewCropY = sourceHeight - side;
  // The limit above goes negative for a source smaller than the crop (300 - 400 = -100), so this
  // reset must come after it.
  if (sourceWidth < side) PreviewCropX = 0;
  if (sourceHeight < side) PreviewCropY = 0;
  if (MainForm) {
    Bitmap square(side, side);
    square.canvas().BitBlt(0, 0, side, side, MainForm->Image1(), PreviewCropX, PreviewCropY);
    Image2_->Picture.canvas().StretchDraw({1, 1, 199, 199}, square);
    RefreshImage2();
  }
  panLastX_ = x;
  panLastY_ = y;
  LengthenDelay(100, 500);
}

void TForm4::Image2MouseUp() {
  Timer1->SetEnabled(true);
  previewPanning_ = false;
  if (Timer1->Interval() > 700) SetDelay(700);
}

void TForm4::TrackBar6Enter() {
  RequestCancel();
  ProcessMessages();
}

void TForm4::TrackBar6Change() {
  PreviewZoom = 125 - TrackBar6->Position();
  const int side = 20000 / std::max(1, PreviewZoom);
  // Keeps the crop's middle in place: from zoom 100 to 50 the side grows from 200 to 400 and the
  // corner moves back 100. PreviewCropWidth must still hold the old side, which PanStep
  // overwrites.
  PreviewCropX += (PreviewCropWidth - side) / 2;
  PreviewCropY += (PreviewCropHeight - side) / 2;
  panLastX_ = panLastY_ = 100;
  const QString hint = QString::number(PreviewZoom) + QLatin1Char('%');
  TrackBar6->setToolTip(hint);
  if (isVisible())
    QToolTip::showText(QPoint(Client->mapToGlobal(QPoint(437, 500)).x(), QCursor::pos().y() - 5), hint, TrackBar6);
  {
    QScopedValueRollback panning(previewPanning_, true);
    // The last position is also 100, 100, so nothing moves: the step limits the crop, stores its
    // new side and redraws.
    PanStep(100, 100);
  }
  LengthenDelay(100, 700);
}

}  // namespace limnara
