#include "drawing/finishing.h"

#include <QCheckBox>
#include <memory>

#include "drawing/add_text_window.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/frames_window.h"
#include "drawing/program_windows.h"
#include "drawing/run_display.h"
#include "drawing/run_dispatcher.h"
#include "drawing/runs/finalize.h"
#include "platform/window_helpers.h"

namespace limnara {

void FinishRun(EffectContext& ctx) {
  // Windows that stay on top step back meanwhile and come back on either path.
  TopMostPause pause;
  // The style list is brought in line with the stored style before it is read.
  if (Form5) Form5->FormActivate();
  FrameSettings frame;
  if (Form5) frame = Form5->Settings();
  const bool cancelled = ctx.Form2.CancelRequested;
  TextStamp stamp;
  if (Form9 && Form4 && Form4->CheckBox4 && Form4->CheckBox4->isChecked()) {
    stamp = [] {
      Form9->FormActivate();
      Form9->Button1Click();
      Form9->close();
    };
  }
  std::shared_ptr<BusyCursor> hourglass;
  BusyDisplay busy = [&hourglass](bool on) {
    if (RunDisplay* display = MainRunDisplay()) {
      display->ShowBusyAnimation(on);
      display->ShowResultCover(on);
    }
    if (on)
      hourglass = std::make_shared<BusyCursor>();
    else
      hourglass.reset();
  };
  // A run of the dispatcher paints the panes once, as it closes, with the finished result.
  if (RunDisplay* display = MainRunDisplay(); display && Runs && Runs->Dispatching()) display->HoldPanePaints(true);
  Finalize(ctx, frame, stamp, busy);
  if (!cancelled && Form4 && Form4->KeepMinimized()) Form4->Image7Click();
}

}  // namespace limnara
