#pragma once
// One effect's run on the headless windows, as "Draw!" and the live preview start it: both
// panes hold the start pictures again, the effect is chosen with its sliders, the generator
// stands where the test puts it, and what the run drew comes back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/runs/effect_runs.h"
#include "drawing/runs/effect_table.h"
#include "effects/geometry.h"
#include "gfx/random.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

namespace limnara::test {

class EffectRun : public Headless {
 public:
  // What every run starts from in the source and result panes.
  Bitmap startSource, startResult;

  void SetStartPictures(const Bitmap& source, const Bitmap& result) {
    startSource = source;
    startResult = result;
  }

  // The start pictures back in the panes, the effect chosen with these sliders (its defaults
  // unless given), and no run or cancel left over from an earlier run. (The progress record
  // stays: a test sees every run's calls.)
  void Prepare(int effect, const SliderValues& sliders) {
    host.form1.source = startSource;
    host.form1.result = startResult;
    host.form1.Running = false;
    host.form1.ShowParamsAgain = false;
    host.form2.CancelRequested = false;
    host.form4.EffectIndex = effect;
    host.form4.SetSlots(sliders);
    host.form4.PreviewCropX = host.form4.PreviewCropY = 0;
  }
  void Prepare(int effect) { Prepare(effect, ParamDefaults(effect)); }

  // The full run of what is prepared, with the drawing-parameters window closed; what the
  // wrapper answers.
  bool Draw(int effect, std::uint32_t seedBefore) {
    host.form4.visible = false;
    RandSeed = seedBefore;
    return RunEffectWrapper(ctx, effect);
  }

  // "Draw!" from the start pictures: the result pane afterwards.
  Bitmap FullRun(int effect, std::uint32_t seedBefore, const SliderValues& sliders) {
    Prepare(effect, sliders);
    EXPECT_TRUE(Draw(effect, seedBefore));
    return host.form1.result;
  }
  Bitmap FullRun(int effect, std::uint32_t seedBefore) {
    return FullRun(effect, seedBefore, ParamDefaults(effect));
  }

  // "Draw!" that must end as a finished run: not busy, no progress shown, no cancel pending,
  // and the source as it started.
  Bitmap FinishedRun(int effect, std::uint32_t seedBefore) {
    const Bitmap result = FullRun(effect, seedBefore);
    EXPECT_FALSE(host.form1.Running);
    EXPECT_FALSE(host.form1.displayRunning);
    EXPECT_FALSE(host.form2.CancelRequested);
    EXPECT_TRUE(host.form1.source.SamePixels(startSource)) << "the source changed";
    return result;
  }

  // The live preview of what is prepared: the window's 200 x 200 picture.
  Bitmap LivePreview(std::uint32_t seedBefore) {
    host.form4.visible = true;
    RandSeed = seedBefore;
    ComputePreview(ctx);
    return host.form4.preview;
  }
  // The same from the start pictures.
  Bitmap LivePreview(int effect, std::uint32_t seedBefore) {
    Prepare(effect);
    return LivePreview(seedBefore);
  }

  // The effect's preview routine on the crop c into pr, as the live preview hands them over.
  void PreviewRow(int effect, Bitmap& c, Bitmap& pr, std::uint32_t seedBefore) {
    host.form4.visible = true;
    RandSeed = seedBefore;
    EXPECT_TRUE(RunPreviewRow(ctx, effect, c, pr));
  }
  // The same from the start pictures, the whole start source as the crop.
  Bitmap PreviewRow(int effect, std::uint32_t seedBefore) {
    Prepare(effect);
    Bitmap c(startSource), pr(startSource.Width(), startSource.Height());
    PreviewRow(effect, c, pr, seedBefore);
    return pr;
  }
};

// Whether a live preview of the crop shows the effect inside its two-pixel frame, not the plain
// crop.
inline bool PreviewShowsTheEffect(const Bitmap& preview, const Bitmap& crop) {
  Bitmap plain(200, 200);
  plain.canvas().BitBlt(0, 0, crop.Width(), crop.Height(), crop, 0, 0);
  for (int y = 2; y < crop.Height() - 2; ++y)
    for (int x = 2 * 3; x < (crop.Width() - 2) * 3; ++x)
      if (preview.ScanLine(y)[x] != plain.ScanLine(y)[x]) return true;
  return false;
}

// A fixture of effect runs; Base is ::testing::Test or a ::testing::TestWithParam.
template <class Base = ::testing::Test>
class RunTest : public Base, public EffectRun {};

// Test names for a table of effects: "Effect7".
inline std::string EffectName(const ::testing::TestParamInfo<int>& info) {
  return "Effect" + std::to_string(info.param);
}

}  // namespace limnara::test
