// Every effect's preview at a zoom whose crop is not 200 pixels: the crop, the routines and
// the scaling to the 200 x 200 preview must handle any crop size the zoom slider gives.
#include <gtest/gtest.h>

#include "support/run_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;

class PreviewAtZoom : public ::testing::TestWithParam<int> {};

TEST_P(PreviewAtZoom, EveryCropSizeGivesAFramed200By200Preview) {
  const int effect = GetParam();
  const Bitmap photo = test::PhotoCrop(100, 60, 260, 240);
  for (const int zoom : {99, 93}) {  // crops of 202 and 215 pixels
    test::EffectRun run;
    run.SetStartPictures(photo, photo);
    run.Prepare(effect);
    run.host.form4.PreviewZoom = zoom;
    const Bitmap preview = run.LivePreview(7);
    ASSERT_EQ(preview.Width(), 200);
    ASSERT_EQ(preview.Height(), 200);
    EXPECT_EQ(run.host.form4.PreviewResult.Width(), 20000 / zoom);
    EXPECT_EQ(preview.canvas().Pixel(0, 0), clBlack) << "zoom " << zoom;
  }
}

INSTANTIATE_TEST_SUITE_P(Effects, PreviewAtZoom, ::testing::Range(0, kEffectCount));
