#include <gtest/gtest.h>

#include "drawing/runs/effect_runs.h"
#include "effects/headless_host.h"
#include "gfx/random.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::PhotoCrop;

namespace {

class BrushRunsTest : public ::testing::TestWithParam<int> {
 protected:
  HeadlessHost host;
  EffectContext& ctx = host.Context();
  Bitmap photo = PhotoCrop("coffee.png", 230, 130, 120, 90);

  void Prepare(int effect) {
    host.form1.source = photo;
    host.form1.result = photo;
    host.form4.EffectIndex = effect;
    host.form4.SetSlots(ParamDefaults(effect));
    host.form2.CancelRequested = false;
  }
  Bitmap FullRun(int effect, std::uint32_t seedBefore) {
    Prepare(effect);
    host.form4.visible = false;
    RandSeed = seedBefore;
    EXPECT_TRUE(RunEffectWrapper(ctx, effect));
    return host.form1.result;
  }
  Bitmap Preview(int effect, std::uint32_t seedBefore) {
    Prepare(effect);
    host.form4.visible = true;
    RandSeed = seedBefore;
    ComputePreview(ctx);
    return host.form4.preview;
  }
};

TEST_P(BrushRunsTest, FullRunRepeatsAndLeavesTheSourceAlone) {
  const int effect = GetParam();
  const Bitmap first = FullRun(effect, 1);
  EXPECT_TRUE(host.form1.source.SamePixels(photo));
  EXPECT_FALSE(host.form1.Running);
  EXPECT_EQ(first.Width(), 120);
  EXPECT_EQ(first.Height(), 90);
  EXPECT_FALSE(first.SamePixels(photo));
  const Bitmap second = FullRun(effect, 0xDEADBEEF);
  EXPECT_TRUE(first.SamePixels(second));
}

TEST_P(BrushRunsTest, PreviewRepeats) {
  const int effect = GetParam();
  const Bitmap first = Preview(effect, 3);
  EXPECT_EQ(first.Width(), 200);
  EXPECT_EQ(first.Height(), 200);
  EXPECT_FALSE(host.form1.Running);
  EXPECT_EQ(host.form4.PreviewEffect, 0);
  const Bitmap second = Preview(effect, 123456789);
  EXPECT_TRUE(first.SamePixels(second));
  // The crop's picture part shows the effect, not the plain crop.
  Bitmap plain(200, 200);
  plain.canvas().BitBlt(0, 0, 120, 90, photo, 0, 0);
  bool differs = false;
  for (int y = 2; y < 88 && !differs; ++y)
    for (int x = 2 * 3; x < 118 * 3 && !differs; ++x) differs = first.ScanLine(y)[x] != plain.ScanLine(y)[x];
  EXPECT_TRUE(differs);
}

INSTANTIATE_TEST_SUITE_P(Effects, BrushRunsTest, ::testing::Values(6, 15, 20),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Effect" + std::to_string(info.param);
                         });

TEST_F(BrushRunsTest, Painting7LowersItsMinimumSizeToTheMaximum) {
  Prepare(15);
  host.form4.SetSlots({120, 40, 50, 30, 190});
  host.form4.sliderMoves.clear();
  RunEffectWrapper(ctx, 15);
  ASSERT_EQ(host.form4.sliderMoves.size(), 1u);
  EXPECT_EQ(host.form4.sliderMoves[0], std::make_pair(TrackBar::TB1, 40));
  EXPECT_FALSE(host.form2.CancelRequested);  // its own move does not stop the full run
}

TEST_F(BrushRunsTest, Painting8RecordsTheResultSizeAndClearsThePreviewMarker) {
  Prepare(20);
  host.form4.PreviewEffect = 20;
  host.form1.ResultWidth = host.form1.ResultHeight = 0;
  RunEffectWrapper(ctx, 20);
  EXPECT_EQ(host.form1.ResultWidth, 120);
  EXPECT_EQ(host.form1.ResultHeight, 90);
  EXPECT_EQ(host.form4.PreviewEffect, 0);
}

}  // namespace
