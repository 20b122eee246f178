#pragma once
// The program started offscreen for the script and batch windows, with boxes, dialogs and
// input boxes answered, a small photograph in both panes, and the main loop driven until a
// condition holds.
#include "effects/tone.h"
#include "support/run_fixture.h"
#include "support/test_pictures.h"
#include "support/window_run_fixture.h"

namespace limnara::testing {

using test::PhotoCrop;

// The script and batch windows' tests: what a headless run gives with the generator seeded
// with 1, the source's own average colour with it (a batch opens other pictures than the
// panes show).
class ToolsWindowTest : public WindowRunTest {
 protected:
  static Bitmap HeadlessRun(int effect, const Bitmap& source, const Bitmap& result, const SliderValues& sliders) {
    test::EffectRun run;
    run.SetStartPictures(source, result);
    run.Prepare(effect, sliders);
    ComputeAverageColor(run.ctx, source);
    run.Draw(effect, 1);
    return run.host.form1.result;
  }
};

}  // namespace limnara::testing
