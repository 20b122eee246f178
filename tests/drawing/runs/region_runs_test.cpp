#include <gtest/gtest.h>

#include "drawing/runs/effect_runs.h"
#include "effects/headless_host.h"
#include "gfx/random.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::PhotoCrop;

namespace {

class RegionRunsTest : public ::testing::TestWithParam<int> {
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
  // Painting 2 seeds itself; the region-growing paintings go on with the program's sequence.
  static bool Seeded(int effect) { return effect == 5; }
};

TEST_P(RegionRunsTest, FullRunFollowsItsSeedAndLeavesTheSourceAlone) {
  const int effect = GetParam();
  const Bitmap first = FullRun(effect, 1);
  EXPECT_TRUE(host.form1.source.SamePixels(photo));
  EXPECT_FALSE(host.form1.Running);
  EXPECT_FALSE(host.form1.displayRunning);
  EXPECT_EQ(first.Width(), 120);
  EXPECT_EQ(first.Height(), 90);
  EXPECT_FALSE(first.SamePixels(photo));
  EXPECT_TRUE(first.SamePixels(FullRun(effect, 1)));
  EXPECT_EQ(first.SamePixels(FullRun(effect, 0xDEADBEEF)), Seeded(effect));
}

TEST_P(RegionRunsTest, PreviewFollowsItsSeed) {
  const int effect = GetParam();
  const Bitmap first = Preview(effect, 3);
  EXPECT_EQ(first.Width(), 200);
  EXPECT_EQ(first.Height(), 200);
  EXPECT_FALSE(host.form1.Running);
  EXPECT_EQ(host.form4.PreviewEffect, 0);
  EXPECT_TRUE(first.SamePixels(Preview(effect, 3)));
  EXPECT_EQ(first.SamePixels(Preview(effect, 123456789)), Seeded(effect));
  // The crop's picture part shows the effect, not the plain crop.
  Bitmap plain(200, 200);
  plain.canvas().BitBlt(0, 0, 120, 90, photo, 0, 0);
  bool differs = false;
  for (int y = 2; y < 88 && !differs; ++y)
    for (int x = 2 * 3; x < 118 * 3 && !differs; ++x) differs = first.ScanLine(y)[x] != plain.ScanLine(y)[x];
  EXPECT_TRUE(differs);
}

INSTANTIATE_TEST_SUITE_P(Effects, RegionRunsTest, ::testing::Values(5, 8, 9),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Effect" + std::to_string(info.param);
                         });

TEST_F(RegionRunsTest, FinishingIsAppliedAfterTheRoutine) {
  // A uniform paper tile of level 0 at strength 256 whitens every textured pixel.
  for (const int effect : {5, 8, 9}) {
    Prepare(effect);
    host.form1.image4.Fill(clBlack);
    host.form4.texture = true;
    host.form4.textureStrength = 2;
    RunEffectWrapper(ctx, effect);
    const Bitmap& r = host.form1.result;
    EXPECT_EQ(r.canvas().Pixel(1, 1), clWhite) << effect;
    EXPECT_EQ(r.canvas().Pixel(119, 89), clWhite) << effect;
    host.form4.texture = false;
  }
}

}  // namespace
