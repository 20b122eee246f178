/*
 * Reaches the drawing-parameters window's preview through Form4; while that is null the helpers do
 * nothing or return an empty, zero or false value. ShowSourceInParamsPreview shows the source at
 * once, and ArmParamsPreview sets the timer's interval. DelayProcessingMessages needs no window
 * and runs other handlers while it waits.
 */
#include "drawing/picture_commands_support.h"

#include <QLineEdit>
#include <QThread>

#include "drawing/drawing_parameters_window.h"
#include "platform/event_loop.h"

namespace limnara {

QString ParamsEffectName() { return Form4 && Form4->Edit1 ? Form4->Edit1->text() : QString(); }

std::array<int, 5> ParamsSliderSlots() {
  std::array<int, 5> values{};
  if (!Form4) return values;
  for (int i = 0; i < 5; ++i) values[i] = Form4->Position(kSlotOrder[i]);
  return values;
}

void ResetParamsPreviewZoom() {
  if (!Form4) return;
  Form4->PreviewZoom = 100;
  // TrackBar6Change takes the zoom as 125 minus the position, so 25 matches 100 %.
  if (Form4->TrackBar6) Form4->TrackBar6->SetPosition(25);
}

void ResetParamsPanning() {
  if (Form4) {
    Form4->SetPanLastX(0);
    Form4->SetPanLastY(0);
  }
}

void CentreParamsPreviewCrop(int width, int height) {
  if (!Form4) return;
  // A width of 500 gives 150, so the crop spans 150 to 350.
  Form4->PreviewCropX = CentredPreviewOffset(width);
  Form4->PreviewCropY = CentredPreviewOffset(height);
}

void ShowSourceInParamsPreview(const Bitmap& source) {
  if (!Form4) return;
  Bitmap& preview = Form4->PreviewResult;
  if (preview.Width() < 200 || preview.Height() < 200) preview = Bitmap(200, 200);
  preview.canvas().Brush.Color = clWhite;
  preview.canvas().Brush.Style = BrushStyle::bsSolid;
  preview.canvas().FillRect(Rect(0, 0, 200, 200));
  preview.canvas().BitBlt(0, 0, 200, 200, source, 0, 0);
  Form4->Image2().canvas().BitBlt(0, 0, 200, 200, preview, 0, 0);
  Form4->RefreshImage2();
}

void ArmParamsPreview(int ms) {
  if (Form4 && Form4->Timer1) Form4->Timer1->SetInterval(ms);
}

bool ParamsWindowVisible() { return Form4 && Form4->isVisible(); }

void DelayProcessingMessages(int ms) {
  const std::int64_t start = TickCount();
  // Handlers run in here, so state the caller read before the wait may have changed.
  while (TickCount() - start < ms) {
    ProcessMessages();
    QThread::msleep(1);
  }
}

}  // namespace limnara
