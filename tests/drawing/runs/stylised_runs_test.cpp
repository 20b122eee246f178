#include <gtest/gtest.h>

#include "support/run_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::PhotoCrop;

namespace {

const Bitmap& Crop() {
  static const Bitmap crop = PhotoCrop(240, 150, 120, 90);
  return crop;
}

bool Seeded(int effect) { return effect == 18 || effect == 22 || effect == 25; }

class StylisedRunTest : public test::RunTest<::testing::TestWithParam<int>> {
 protected:
  StylisedRunTest() { SetStartPictures(Crop(), Crop()); }

  // A seeded effect gets a different generator state each time; the others the same one.
  std::uint32_t Seed(std::uint32_t run) const { return Seeded(GetParam()) ? 1000 + run : 777; }

  // Emergence may stop itself once nothing more is laid, which leaves a cancel pending.
  Bitmap FullRun(std::uint32_t run) {
    const Bitmap result = EffectRun::FullRun(GetParam(), Seed(run));
    EXPECT_FALSE(host.form1.Running);
    return result;
  }
  Bitmap Preview(std::uint32_t run) { return PreviewRow(GetParam(), Seed(run)); }
};

}  // namespace

TEST_P(StylisedRunTest, FullRunOnAPhotoCropRepeats) {
  const Bitmap a = FullRun(1);
  EXPECT_EQ(a.Width(), 120);
  EXPECT_EQ(a.Height(), 90);
  EXPECT_FALSE(a.SamePixels(Crop()));
  EXPECT_TRUE(a.SamePixels(FullRun(2)));
}

TEST_P(StylisedRunTest, PreviewRowOnAPhotoCropRepeats) {
  const Bitmap a = Preview(1);
  EXPECT_EQ(a.Width(), 120);
  EXPECT_EQ(a.Height(), 90);
  EXPECT_TRUE(a.SamePixels(Preview(2)));
  EXPECT_TRUE(host.form1.progressPositions.empty());
}

INSTANTIATE_TEST_SUITE_P(Stylised, StylisedRunTest, ::testing::Values(10, 11, 17, 18, 22, 25), test::EffectName);

// The minimum size moved down to the maximum by the routine itself does not stop "Draw!".
TEST(StylisedRuns, PixelationSliderCorrectionKeepsTheRunGoing) {
  for (int effect : {10, 11}) {
    HeadlessHost host;
    host.form1.source = Crop();
    host.form1.result = Crop();
    host.form4.EffectIndex = effect;
    host.form4.SetSlots({65, 100, 55, 200, 60});
    RunEffectWrapper(host.Context(), effect);
    EXPECT_EQ(host.form4.TB(3), 60);
    EXPECT_FALSE(host.form2.CancelRequested);
    EXPECT_FALSE(host.form1.displayRunning);
  }
}

// Cartoon 2 finishes itself with the paper texture only: "Soften edges" changes its full run
// nothing, but the preview passes the result through the common finishing. Its wrapper asks
// for the drawing-parameters window again unless a batch runs.
TEST(StylisedRuns, Cartoon2FinishingAndParamsWindow) {
  auto run = [](bool soften, bool preview, bool batch) {
    HeadlessHost host;
    host.form1.finalizeHook = [](EffectContext& c) { c.Form1.Running = false; };
    host.form1.source = Crop();
    host.form1.result = Crop();
    host.form2.visible = batch;
    host.form4.EffectIndex = 18;
    host.form4.SetSlots(ParamDefaults(18));
    host.form4.softenEdges = soften;
    if (!preview) {
      RunEffectWrapper(host.Context(), 18);
      return std::pair{host.form1.result, host.form1.ShowParamsAgain};
    }
    host.form4.visible = true;
    Bitmap c(Crop()), pr;
    RunPreviewRow(host.Context(), 18, c, pr);
    return std::pair{pr, false};
  };
  const auto [plain, asked] = run(false, false, false);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(plain.SamePixels(run(true, false, false).first));
  EXPECT_FALSE(run(false, false, true).second);
  EXPECT_TRUE(plain.SamePixels(run(false, true, false).first));
  EXPECT_FALSE(plain.SamePixels(run(true, true, false).first));
}
