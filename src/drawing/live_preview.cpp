// The live preview's tick: refuses while anything else has the pictures (a drag, a run, a
// pending cancel request, a preview already computing), shows the slider rows and buttons the
// chosen effect uses, and computes the effect on the preview crop (drawing/runs/preview.cpp),
// shown at 200 x 200 in the window.
#include <QCheckBox>
#include <QGuiApplication>
#include <array>
#include <exception>

#include "drawing/main_window_host.h"
#include "drawing/program_windows.h"
#include "drawing/add_text_window.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/runs/effect_runs.h"
#include "platform/event_loop.h"

namespace limnara {

namespace {

// Which slot rows an effect shows, in slot order TB1, TB2, TB5, TB3, TB4.
using SlotRows = std::array<bool, 5>;
constexpr SlotRows kAllRows{true, true, true, true, true};
constexpr SlotRows kNoRows{false, false, false, false, false};

SlotRows RowsOf(int effect) {
  switch (effect) {
    case 1:
    case 6:
    case 18:
      return {true, true, true, true, false};
    case 3:
      return {true, true, false, true, false};
    case 13:
    case 21:
    case 26:
      return {true, true, true, false, false};
    case 14:
      return kNoRows;
    default:
      return kAllRows;
  }
}

// Effects whose brush buttons need a wider window.
bool WideWindow(int effect) {
  return effect == 7 || effect == 15 || effect == 20 || effect == 28;
}

}  // namespace

void TForm4::Timer1Timer() {
  // Stopped first: a refused preview is dropped until something arms the timer again.
  Timer1->SetInterval(0);
  EffectContext& ctx = ProgramContext();
  const std::function<bool()>& leftButton = LeftButtonDown();
  if (leftButton ? leftButton() : QGuiApplication::mouseButtons().testFlag(Qt::LeftButton)) return;
  if (ctx.Form1.Running || !isVisible() || ctx.Form2.CancelRequested) return;
  ctx.Form1.QuietRun = false;
  if (PreviewEffect != 0 || (MainForm && MainForm->StrokeRendering)) return;

  PreviewEffect = EffectIndex;
  if (Form9) Form9->TextDrawn = false;
  // Merging needs a result of the source's size; without one only the finishing shows, for
  // this preview and what follows, until another effect is chosen.
  if (EffectIndex == kEffectMergeSourceResult && ctx.Form1.Image1().Width() != ctx.Form1.Image2().Width())
    EffectIndex = kEffectFrameTextureTextOnly;
  const int effect = EffectIndex;

  if (!Panel1Visible()) SetClientWidth(WideWindow(effect) ? spSkinButton1->width() + 464 : 525);
  Label1->show();
  Label2->show();
  Image4->hide();
  Label6->setCursor(Qt::ArrowCursor);
  Label7->setCursor(Qt::ArrowCursor);

  if (effect >= 0 && effect < kEffectCount) {
    const SlotRows rows = RowsOf(effect);
    QWidget* const captions[5] = {Label1, Label2, Label4, Label8, Label16};
    QWidget* const values[5] = {Label5, Label6, Label7, Label9, Label15};
    for (int slot = 0; slot < 5; ++slot) {
      SlotSlider(slot)->setVisible(rows[slot]);
      captions[slot]->setVisible(rows[slot]);
      values[slot]->setVisible(rows[slot]);
    }
    // A slider that moves runs its change handler, as any move does.
    for (int slot = 0; slot < 5; ++slot) SlotSlider(slot)->SetPosition(ParamValues[effect][slot]);

    const bool customBrush = effect == 15 || effect == 20;
    spSkinButton1->setVisible(customBrush);
    spSkinButton2->setVisible(customBrush);
    if (effect == 7 || effect == 28) {
      Button6->show();
      Button7->show();
    }
    if (effect == 28) CheckBox8_->show();
    if (effect == 29) {
      CheckBox8_->hide();
      Button6->hide();
      Button7->hide();
    }
    if (effect == 15) {
      CheckBox6_->show();
      Image4->move(Image4->x(), Label7->y() - 8);
      Image4->show();
      Label7->setCursor(Qt::PointingHandCursor);
    }
    if (effect == 22 || effect == 25) {
      Image4->move(Image4->x(), Label6->y() - 8);
      Image4->show();
      Label6->setCursor(Qt::PointingHandCursor);
    }
  }

  try {
    ComputePreview(ctx);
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
