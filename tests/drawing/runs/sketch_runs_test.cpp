/*
 * Puts effects 21, 23 and 24 through full runs, preview rows, the live preview and the finishing,
 * with a 120 x 90 photo crop as the usual source. Effect 24 is the case apart: it depends on the
 * generator's state and finishes its own picture, so the shared tests branch on it. The last two
 * tests use a host of their own, one to vary the stored mean under effect 21, the other to cancel
 * effect 23 at a chosen poll.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "effects/effect_runtime.h"
#include "effects/layered_pencil_drawing.h"
#include "effects/pen_ink_threshold.h"
#include "support/run_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::AllOneColour;
using test::PhotoCrop;

namespace {

constexpr int kPenInkSketch2 = EffectNumber(TEffectKind::PenInkSketch2);
constexpr int kPencilSketch4 = EffectNumber(TEffectKind::PencilSketch4);
constexpr int kPencilSketch5 = EffectNumber(TEffectKind::PencilSketch5);

class SketchRunsTest : public test::RunTest<::testing::TestWithParam<int>> {
 protected:
  const Bitmap crop = PhotoCrop(240, 150, 120, 90);
  // The size checks rely on this mismatch: a run that kept the old result's 64 x 48 would fail the
  // 120 x 90 expectations.
  SketchRunsTest() { SetStartPictures(crop, Bitmap(64, 48)); }  // a previous result of another size

  // Runs the preview row on a copy of the crop, so that a routine writing to its input is caught
  // by the comparison with the untouched member. The picture to draw on already has the crop's
  // size.
  Bitmap Preview(int effect, std::uint32_t seedBefore) {
    Prepare(effect);
    Bitmap c(crop), pr(crop.Width(), crop.Height());
    PreviewRow(effect, c, pr, seedBefore);
    EXPECT_TRUE(c.SamePixels(crop)) << "the crop changed";
    return pr;
  }
};

}  // namespace

// Effects 21 and 23 repeat whatever the generator held before; 24 hatches from the running
// sequence, so it repeats only from the same state, and leaves the seed at 1969.
TEST_P(SketchRunsTest, FullRunOnAPhotoRepeats) {
  const int effect = GetParam();
  const Bitmap first = FinishedRun(effect, 1);
  EXPECT_EQ(first.Width(), 120);
  EXPECT_EQ(first.Height(), 90);
  EXPECT_FALSE(AllOneColour(first));
  if (effect == kPencilSketch5) {
    // This must be read straight after the first run, because the runs below start from seeds of
    // their own.
    EXPECT_EQ(RandSeed, 1969u);
    EXPECT_TRUE(FinishedRun(effect, 1).SamePixels(first));
    EXPECT_FALSE(FinishedRun(effect, 2).SamePixels(first));
  } else {
    EXPECT_TRUE(FinishedRun(effect, 424242).SamePixels(first));
  }
}

TEST_P(SketchRunsTest, PreviewRowOnAPhotoRepeats) {
  const int effect = GetParam();
  const Bitmap first = Preview(effect, 3);
  EXPECT_EQ(first.Width(), 120);
  EXPECT_EQ(first.Height(), 90);
  EXPECT_FALSE(AllOneColour(first));
  // Effect 24 gets the same seed, 3, a second time; 21 and 23 get 99 instead, so for them the
  // match also shows that the seed has no influence.
  const Bitmap again = Preview(effect, effect == kPencilSketch5 ? 3 : 99);
  EXPECT_TRUE(again.SamePixels(first));
}

TEST_P(SketchRunsTest, LivePreviewShowsTheEffect) {
  const int effect = GetParam();
  Prepare(effect);
  // The fixture's 120 x 90 picture has no room for a 200-pixel crop; this 300 x 250 one has, in
  // both directions.
  host.form1.source = PhotoCrop(100, 50, 300, 250);
  host.form4.visible = true;
  ComputePreview(ctx);
  EXPECT_EQ(host.form4.PreviewResult.Width(), 200);
  EXPECT_EQ(host.form4.Image2().Width(), 200);
  EXPECT_FALSE(AllOneColour(host.form4.PreviewResult));
  EXPECT_EQ(host.form4.PreviewEffect, 0);
}

TEST_P(SketchRunsTest, TheFinishingIsAppliedOnce) {
  // 21 and 23 get the common finishing from their wrapper and preview; 24 finishes itself, so
  // its run equals the routine with the same options.
  const int effect = GetParam();
  // Taken while the options are still off, and from the same seed 5 as the finished run, so that a
  // difference between the two can come from the options alone.
  const Bitmap plain = FinishedRun(effect, 5);
  host.form4.softenEdges = true;
  host.form4.texture = true;
  host.form4.textureStrength = 2;
  const Bitmap finished = FinishedRun(effect, 5);
  EXPECT_FALSE(finished.SamePixels(plain));
  if (effect == kPencilSketch5) {
    Bitmap direct;
    // The direct call takes no seed, so the generator is put by hand into the state
    // FinishedRun(effect, 5) starts from. A second finishing added by the wrapper would make the
    // two pictures differ.
    RandSeed = 5;
    PencilSketch5(ctx, crop, direct);
    EXPECT_TRUE(finished.SamePixels(direct));
  } else {
    Bitmap expected(plain);
    // Finishing the unfinished picture once by hand gives what the wrapper must deliver; a missing
    // or doubled finishing in the run would show as a mismatch.
    ApplyFinishing(ctx, plain, expected);
    EXPECT_TRUE(finished.SamePixels(expected));
  }
}

INSTANTIATE_TEST_SUITE_P(Effects, SketchRunsTest, ::testing::Values(21, 23, 24));

TEST(SketchRunsOwnership, OwnsTheThreeEffects) {
  for (int effect : {21, 23, 24}) EXPECT_TRUE(EffectAvailable(effect)) << effect;
}

TEST(PenInkSketch2RunTest, InkOnPaperJudgedAgainstTheWholePicturesMean) {
  // The preview crop is thresholded against the source's stored mean, not its own: a darker
  // stored mean lightens the drawing.
  HeadlessHost host;
  host.form1.source = PhotoCrop(240, 150, 120, 90);
  host.form4.SetSlots(ParamDefaults(kPenInkSketch2));
  // Draws the effect again on the same source and counts the pure black pixels. Between the two
  // calls nothing but the stored mean is altered, so a change in the count comes from the
  // threshold.
  auto blackPixels = [&] {
    EXPECT_TRUE(RunEffectWrapper(host.Context(), kPenInkSketch2));
    int n = 0;
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 120; ++x) n += host.form1.result.canvas().Pixel(x, y) == clBlack;
    return n;
  };
  host.form1.AverageRed = host.form1.AverageGreen = host.form1.AverageBlue = 150;
  const int atMean150 = blackPixels();
  host.form1.AverageRed = host.form1.AverageGreen = host.form1.AverageBlue = 60;
  EXPECT_LT(blackPixels(), atMean150);
  // One for each call of blackPixels(), the second of which sits inside the comparison above; this
  // check has to stay after it.
  EXPECT_EQ(host.form1.progressBegins, 2);
  EXPECT_FALSE(host.form1.displayRunning);
}

TEST(PencilSketch4RunTest, ACancelEndsWithThePartialDrawingFinished) {
  HeadlessHost host;
  host.form1.source = PhotoCrop(240, 150, 120, 90);
  host.form4.SetSlots(ParamDefaults(kPencilSketch4));
  ASSERT_TRUE(RunEffectWrapper(host.Context(), kPencilSketch4));  // the stroke cache is built
  const Bitmap complete = host.form1.result;
  // The poll counter runs on from the first run, so the cancel is placed relative to it: after 40
  // polls, say, it would be 41, the first poll of the second run.
  host.application.cancelAtPoll = host.application.polls + 1;
  // A cancelled run still returns true; the cancel shows in CancelRequested and in the picture,
  // which differs from the complete one.
  ASSERT_TRUE(RunEffectWrapper(host.Context(), kPencilSketch4));
  EXPECT_TRUE(host.form2.CancelRequested);
  EXPECT_FALSE(host.form1.Running);
  EXPECT_FALSE(host.form1.displayRunning);
  EXPECT_EQ(host.form1.result.Width(), 120);
  EXPECT_FALSE(host.form1.result.SamePixels(complete));
  EXPECT_EQ(host.form4.EffectIndex, kPencilSketch4);
}
