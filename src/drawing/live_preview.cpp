// The live preview's tick: refuses while anything else has the pictures (a drag, a run, a
// pending cancel request, a preview already computing), shows the slider rows and buttons the
// chosen effect uses, and computes the effect on the preview crop (drawing/runs/preview.cpp),
// shown at 200 x 200 in the window.
#include <QCheckBox>
#include <QGuiApplication>
#include <exception>

#include "drawing/main_window_host.h"
#include "drawing/program_windows.h"
#include "drawing/add_text_window.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/runs/effect_runs.h"
#include "platform/event_loop.h"
#include "platform/vector_state.h"

namespace limnara {

void TForm4::Timer1Timer() {
  // Stopped first: a refused preview is dropped until something arms the timer again.
  Timer1->SetInterval(0);
  EffectContext& ctx = ProgramContext();
  const std::function<bool()>& leftButton = LeftButtonDown();
  if (leftButton ? leftButton() : QGuiApplication::mouseButtons().testFlag(Qt::LeftButton)) return;
  if (ctx.Form1.Running || !isVisible() || ctx.Form2.CancelRequested) return;
  ctx.Form1.QuietRun = false;
  if (PreviewUnderWay() || (MainForm && MainForm->StrokeRendering())) return;

  PreviewEffect = EffectIndex;
  if (Form9) Form9->TextDrawn = false;
  if (MergeLacksItsResult(ctx, EffectIndex)) SetEffect(TEffectKind::FrameTextureTextOnly);
  const int effect = EffectIndex;
  const EffectDescription* const shown = FindDescription(effect);

  if (!Panel1Visible()) SetClientWidth(shown && shown->wideWindow ? spSkinButton1->width() + 464 : 525);
  Label1->show();
  Label2->show();
  Image4->hide();
  Label6->setCursor(Qt::ArrowCursor);
  Label7->setCursor(Qt::ArrowCursor);

  if (shown) {
    const SlotRows& rows = shown->rows;
    QWidget* const captions[5] = {Label1, Label2, Label4, Label8, Label16};
    QWidget* const values[5] = {Label5, Label6, Label7, Label9, Label15};
    for (int slot = 0; slot < 5; ++slot) {
      SlotSlider(slot)->setVisible(rows[slot]);
      captions[slot]->setVisible(rows[slot]);
      values[slot]->setVisible(rows[slot]);
    }
    // A slider that moves runs its change handler, as any move does.
    for (int slot = 0; slot < 5; ++slot) SlotSlider(slot)->SetPosition(ParamValues[effect][slot]);

    spSkinButton1->setVisible(shown->customBrushButtons);
    spSkinButton2->setVisible(shown->customBrushButtons);
    if (shown->brushFileButtons != Shown::Unchanged) {
      Button6->setVisible(shown->brushFileButtons == Shown::Show);
      Button7->setVisible(shown->brushFileButtons == Shown::Show);
    }
    if (shown->checkBox8 != Shown::Unchanged) CheckBox8_->setVisible(shown->checkBox8 == Shown::Show);
    if (shown->checkBox6) CheckBox6_->show();
    if (shown->maxLabel != MaxLabel::None) {
      TClickLabel* const maxValue = shown->maxLabel == MaxLabel::TrackBar5 ? Label7 : Label6;
      Image4->move(Image4->x(), maxValue->y() - 8);
      Image4->show();
      maxValue->setCursor(Qt::PointingHandCursor);
    }
  }

  try {
    // Qt's code of the tick and of the rows shown above may leave the wide registers in use.
    ClearUpperVectorState();
    ComputePreview(ctx);
    // The finished preview shows now, not at the end of the paint interval.
    previewPaints_.Flush();
  } catch (const std::exception& e) {
    ctx.Form1.Running = false;
    PreviewEffect = 0;
    ReportException(e);
  } catch (...) {
    ctx.Form1.Running = false;
    PreviewEffect = 0;
    ReportUnknownException();
  }
}

}  // namespace limnara
