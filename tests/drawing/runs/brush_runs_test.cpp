/*
 * Runs effects 6, 15 and 20 on one 120 x 90 photo crop, as a full run and as a live preview, and
 * compares the pictures of two runs. The fixture hands the crop over as both start pictures, and
 * the tests read the outcome from the host's forms.
 */
#include <gtest/gtest.h>

#include "support/run_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::PhotoCrop;

namespace {

class BrushRunsTest : public test::RunTest<::testing::TestWithParam<int>> {
 protected:
  Bitmap photo = PhotoCrop(230, 130, 120, 90);
  BrushRunsTest() { SetStartPictures(photo, photo); }
};

TEST_P(BrushRunsTest, FullRunRepeatsAndLeavesTheSourceAlone) {
  const int effect = GetParam();
  // The two runs get different second arguments, so equal pictures show that the outcome does not
  // hang on that number.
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
  const Bitmap first = LivePreview(effect, 3);
  EXPECT_EQ(first.Width(), 200);
  EXPECT_EQ(first.Height(), 200);
  EXPECT_FALSE(host.form1.Running);
  EXPECT_EQ(host.form4.PreviewEffect, 0);
  const Bitmap second = LivePreview(effect, 123456789);
  EXPECT_TRUE(first.SamePixels(second));
  EXPECT_TRUE(test::PreviewShowsTheEffect(first, photo));
}

INSTANTIATE_TEST_SUITE_P(Effects, BrushRunsTest, ::testing::Values(6, 15, 20), test::EffectName);

// TEST_F supplies no parameter, so GetParam cannot be called here and the effect number is written
// out.
TEST_F(BrushRunsTest, Painting7LowersItsMinimumSizeToTheMaximum) {
  Prepare(15);
  // The first slot, 120, lies above the second, 40, so the run pulls TB1 down to 40.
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
  // Zeroed sizes prove that the run itself records 120 x 90.
  host.form1.ResultWidth = host.form1.ResultHeight = 0;
  RunEffectWrapper(ctx, 20);
  EXPECT_EQ(host.form1.ResultWidth, 120);
  EXPECT_EQ(host.form1.ResultHeight, 90);
  EXPECT_EQ(host.form4.PreviewEffect, 0);
}

}  // namespace
