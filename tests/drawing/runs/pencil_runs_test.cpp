/*
 * Runs effects 0, 1, 2, 3 and 16 on photo crops as a full run, a preview row and a live preview.
 * The parameterised tests share a fixture that holds the crop and the host; they check
 * repeatability by drawing the same picture twice and comparing the pixels. The later tests build
 * their own HeadlessHost, set source and sliders first, call RunEffectWrapper, then read the
 * outcome from the host's progress, messages and flags.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "effects/effect_runtime.h"
#include "support/run_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::AllOneColour;
using test::PhotoCrop;

namespace {

constexpr int kPencilSketch1 = EffectNumber(TEffectKind::PencilSketch1);
constexpr int kPenInkSketch1 = EffectNumber(TEffectKind::PenInkSketch1);
constexpr int kOilPastelSketch = EffectNumber(TEffectKind::OilPastelSketch);

// Effects 0 and 3 seed the generator themselves; 1, 2 and 16 continue the running sequence.
bool SeedsItself(int effect) { return effect == kPencilSketch1 || effect == kPenInkSketch1; }

class PencilRunsTest : public test::RunTest<::testing::TestWithParam<int>> {
 protected:
  // Initialised before the constructor body, which hands it to SetStartPictures. The size checks
  // expect its 120 by 90, so a leftover 64 by 48 result would fail them.
  const Bitmap crop = PhotoCrop(240, 150, 120, 90);
  PencilRunsTest() { SetStartPictures(crop, Bitmap(64, 48)); }  // a previous result of another size
};

}  // namespace

TEST_P(PencilRunsTest, FullRunOnAPhotoRepeats) {
  const int effect = GetParam();
  const Bitmap first = FinishedRun(effect, 1);
  EXPECT_EQ(first.Width(), 120);
  EXPECT_EQ(first.Height(), 90);
  EXPECT_FALSE(AllOneColour(first));
  // A self-seeding effect must ignore the seed passed in, so 424242 has to give the same picture
  // as 1. The others continue from that seed and need the same one again.
  const Bitmap again = FinishedRun(effect, SeedsItself(effect) ? 424242 : 1);
  EXPECT_TRUE(again.SamePixels(first));
}

TEST_P(PencilRunsTest, PreviewRowOnAPhotoRepeats) {
  const int effect = GetParam();
  const Bitmap first = PreviewRow(effect, 3);
  EXPECT_EQ(first.Width(), 120);
  EXPECT_EQ(first.Height(), 90);
  EXPECT_FALSE(AllOneColour(first));
  const Bitmap again = PreviewRow(effect, SeedsItself(effect) ? 99 : 3);
  EXPECT_TRUE(again.SamePixels(first));
}

TEST_P(PencilRunsTest, LivePreviewShowsTheEffect) {
  const int effect = GetParam();
  Prepare(effect);
  // At 300 by 250 the source is larger than the preview, so the width of 200 expected below cannot
  // be the source's own.
  host.form1.source = PhotoCrop(100, 50, 300, 250);
  host.form4.visible = true;
  ComputePreview(ctx);
  EXPECT_EQ(host.form4.PreviewResult.Width(), 200);
  EXPECT_EQ(host.form4.Image2().Width(), 200);
  EXPECT_FALSE(AllOneColour(host.form4.PreviewResult));
  EXPECT_EQ(host.form4.PreviewEffect, 0);
}

INSTANTIATE_TEST_SUITE_P(Effects, PencilRunsTest, ::testing::Values(0, 1, 2, 3, 16));

TEST(PencilRunsOwnership, OwnsTheFiveEffects) {
  for (int effect : {0, 1, 2, 3, 16}) EXPECT_TRUE(EffectAvailable(effect)) << effect;
}

TEST(PencilSketchRunTest, TheTurnedSketchEndsSoftenedAtTheSourceSize) {
  HeadlessHost host;
  const Bitmap crop = PhotoCrop(240, 150, 120, 90);
  host.form1.source = crop;
  host.form4.SetSlots(ParamDefaults(kPencilSketch1));
  host.form1.Running = false;
  ASSERT_TRUE(RunEffectWrapper(host.Context(), kPencilSketch1));
  // Pass 1 opens the display, the wrapper's 95 of pass 3 shows 98 % before the end.
  EXPECT_EQ(host.form1.progressBegins, 1);
  ASSERT_FALSE(host.form1.progressPositions.empty());
  EXPECT_EQ(host.form1.progressPositions.back(), 98);
  EXPECT_FALSE(host.form1.displayRunning);
  EXPECT_TRUE(host.application.messages.empty());
  EXPECT_EQ(host.form1.result.Width(), 120);
  EXPECT_EQ(host.form1.result.Height(), 90);
}

TEST(PencilSketchRunTest, AFailureEndsAsACancelledRunWithTheMemoryMessage) {
  HeadlessHost host;
  host.form1.source = PhotoCrop(240, 150, 60, 40);
  host.form4.SetSlots(ParamDefaults(kPencilSketch1));
  // The exception must be caught inside the wrapper: it still returns true, and the failure shows
  // only in the message and the cancel flag.
  host.form1.finalizeHook = [](EffectContext&) { throw std::bad_alloc(); };
  ASSERT_TRUE(RunEffectWrapper(host.Context(), kPencilSketch1));
  ASSERT_EQ(host.application.messages.size(), 1u);
  EXPECT_EQ(host.application.messages[0], kNotEnoughMemory);
  EXPECT_FALSE(host.form1.Running);
  EXPECT_FALSE(host.form1.displayRunning);
  EXPECT_TRUE(host.form2.CancelRequested);
}

TEST(OilPastelRunTest, ASliderAboveItsPartnerDoesNotCancelTheFullRun) {
  HeadlessHost host;
  const Bitmap crop = PhotoCrop(240, 150, 80, 60);
  host.form1.source = crop;
  host.form1.result = crop;
  // TB1 starts at 120, above its partner's 60. The run pulls it down to 60 and carries on, leaving
  // the cancel flag clear.
  host.form4.SetSlots({120, 60, 20, 100, 200});
  ASSERT_TRUE(RunEffectWrapper(host.Context(), kOilPastelSketch));
  EXPECT_EQ(host.form4.Position(TrackBar::TB1), 60);
  EXPECT_FALSE(host.form2.CancelRequested);
  EXPECT_TRUE(host.form1.source.SamePixels(crop));
  EXPECT_EQ(host.form1.result.Width(), 80);
}
