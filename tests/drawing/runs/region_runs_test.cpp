/*
 * Draws effects 5, 8 and 9 on a 120 x 90 photo crop, as full runs and as live previews, and
 * compares the pictures to see how they depend on the random seed. The runs share the fixture's
 * host, whose source, result and run flags are inspected afterwards. The last test turns on the
 * paper texture to show that the finishing comes after the routine.
 */
#include <gtest/gtest.h>

#include "support/run_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::PhotoCrop;

namespace {

class RegionRunsTest : public test::RunTest<::testing::TestWithParam<int>> {
 protected:
  Bitmap photo = PhotoCrop(230, 130, 120, 90);
  RegionRunsTest() { SetStartPictures(photo, photo); }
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
  // Seeded() gives the expected answer both ways: from another start seed effect 5 must repeat its
  // picture, while 8 and 9 must give a different one, which shows that they draw on the sequence.
  EXPECT_EQ(first.SamePixels(FullRun(effect, 0xDEADBEEF)), Seeded(effect));
}

TEST_P(RegionRunsTest, PreviewFollowsItsSeed) {
  const int effect = GetParam();
  const Bitmap first = LivePreview(effect, 3);
  EXPECT_EQ(first.Width(), 200);
  EXPECT_EQ(first.Height(), 200);
  EXPECT_FALSE(host.form1.Running);
  EXPECT_EQ(host.form4.PreviewEffect, 0);
  EXPECT_TRUE(first.SamePixels(LivePreview(effect, 3)));
  EXPECT_EQ(first.SamePixels(LivePreview(effect, 123456789)), Seeded(effect));
  EXPECT_TRUE(test::PreviewShowsTheEffect(first, photo));
}

INSTANTIATE_TEST_SUITE_P(Effects, RegionRunsTest, ::testing::Values(5, 8, 9), test::EffectName);

// A TEST_F on this parameterised fixture has no parameter, so it loops over the effects itself and
// must not call GetParam().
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
