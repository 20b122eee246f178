/*
 * Runs effects 4 and 27 on a 120 x 90 photo crop and checks that full runs and preview rows repeat
 * from different seeds, and that a full run equals the routine called directly and then finished.
 * Two further tests concern effect 4 alone: slider values with which the seed does matter, and
 * memory running out during the run. They share the fixture's host, which Prepare sets up before a
 * run.
 */
#include <gtest/gtest.h>

#include <new>

#include "effects/effect_runtime.h"
#include "painting/watercolour_blobs.h"
#include "painting/watercolour_diffusion.h"
#include "support/run_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::PhotoCrop;

namespace {

const Bitmap& Crop() {
  static const Bitmap crop = PhotoCrop(230, 130, 120, 90);
  return crop;
}

class WatercolourRunTest : public test::RunTest<::testing::TestWithParam<int>> {
 protected:
  WatercolourRunTest() { SetStartPictures(Crop(), Crop()); }
};

TEST_P(WatercolourRunTest, FullRunRepeatsAndLeavesTheSourceAlone) {
  const Bitmap a = FinishedRun(GetParam(), 1);
  EXPECT_TRUE(host.form1.source.SamePixels(Crop()));
  EXPECT_EQ(a.Width(), 120);
  EXPECT_EQ(a.Height(), 90);
  EXPECT_FALSE(a.SamePixels(Crop()));
  EXPECT_TRUE(a.SamePixels(FinishedRun(GetParam(), 0x9E3779B9)));
}

TEST_P(WatercolourRunTest, PreviewRowRepeats) {
  const Bitmap a = PreviewRow(GetParam(), 3);
  EXPECT_EQ(a.Width(), 120);
  EXPECT_EQ(a.Height(), 90);
  EXPECT_FALSE(a.SamePixels(Crop()));
  EXPECT_TRUE(a.SamePixels(PreviewRow(GetParam(), 123456789)));
  // A preview row must not move the progress display, which belongs to full runs.
  EXPECT_TRUE(host.form1.progressPositions.empty());
}

// The wrapper hands the routine a copy of the source and finishes the routine's picture with
// the options; the texture is on here so that the finishing shows.
TEST_P(WatercolourRunTest, FullRunIsTheRoutineWithTheFinishing) {
  const int effect = GetParam();
  host.form4.texture = true;
  host.form4.textureStrength = 2;
  const Bitmap result = FinishedRun(effect, 1);

  Prepare(effect);
  // The direct call goes round RunEffectWrapper, so the test raises the running flag itself.
  host.form1.Running = true;
  Bitmap a(Crop()), b(Crop());
  if (effect == 4) {
    WatercolorDiffusion(ctx, a, b);
  } else {
    const SliderValues& s = ParamDefaults(effect);
    // This routine takes its five slider values as arguments, whereas WatercolorDiffusion is given
    // just the context and the two pictures.
    WatercolorBlobs(ctx, a, b, s[0], s[1], s[2], s[3], s[4]);
  }
  Bitmap expected;
  ApplyFinishing(ctx, b, expected);
  EXPECT_TRUE(result.SamePixels(expected));
}

INSTANTIATE_TEST_SUITE_P(Watercolour, WatercolourRunTest, ::testing::Values(4, 27), test::EffectName);

TEST_F(WatercolourRunTest, Painting1WithoutOutlineFollowsTheProgramsSequence) {
  auto run = [&](std::uint32_t seed) {
    Prepare(4);
    // Set after Prepare, so that these are the values the run reads.
    host.form4.SetSlots({90, 10, 25, 140, 50});
    RandSeed = seed;
    RunEffectWrapper(ctx, 4);
    return host.form1.result;
  };
  const Bitmap a = run(1);
  EXPECT_FALSE(a.SamePixels(run(2)));
  // Going back to seed 1 after seed 2 shows that the difference above came from the seed and not
  // from something the earlier run left behind.
  EXPECT_TRUE(a.SamePixels(run(1)));
}

// Throws at the first poll to imitate memory running out in the middle of a run. Later polls
// return normally, so the finishing that follows can still poll, and the messages are kept for the
// test to read.
class FailingApplication : public ApplicationServices {
 public:
  int polls = 0;
  std::vector<std::string> messages;
  void ProcessMessages() override {
    if (++polls == 1) throw std::bad_alloc();
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

// Memory running out inside Painting 1: the message, then the finishing of what there is, and
// the run ends as a cancelled one (no frame or text, the source's size recorded).
TEST_F(WatercolourRunTest, Painting1OutOfMemoryEndsAsACancelledRun) {
  Prepare(4);
  // Cleared first, so that the 120 found afterwards must have been recorded by this run.
  host.form1.ResultWidth = host.form1.ResultHeight = 0;
  FailingApplication app;
  // The forms and the repository are the fixture's; just the application is replaced, so the
  // outcome can still be read from host.
  EffectContext failing{host.form1, host.form4, host.form2, host.repository, app};
  // The exception must stop inside the wrapper, which still reports true; the failure shows in the
  // message and the cancel flag.
  EXPECT_TRUE(RunEffectWrapper(failing, 4));
  ASSERT_EQ(app.messages.size(), 1u);
  EXPECT_EQ(app.messages[0], kNotEnoughMemory);
  EXPECT_TRUE(host.form2.CancelRequested);
  EXPECT_FALSE(host.form1.Running);
  EXPECT_EQ(host.form1.result.Width(), 120);
  EXPECT_EQ(host.form1.result.Height(), 90);
  EXPECT_EQ(host.form1.ResultWidth, 120);
  EXPECT_FALSE(host.form1.ShowParamsAgain);
}

}  // namespace
