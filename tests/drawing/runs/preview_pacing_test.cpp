// The routines that show their work in the preview as they go skip a showing while the preview
// would not paint it at once: the preview they leave is the same, shown fewer times.
#include <gtest/gtest.h>

#include <string>

#include "effects/effect_kind.h"
#include "support/run_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;

class PreviewPacing : public ::testing::TestWithParam<TEffectKind> {};

TEST_P(PreviewPacing, SkippedShowingsLeaveTheSamePreview) {
  const int effect = EffectNumber(GetParam());
  const Bitmap photo = test::PhotoCrop(100, 60, 300, 260);
  Bitmap preview[2], result[2];
  int refreshes[2] = {0, 0};
  for (const bool due : {true, false}) {
    test::EffectRun run;
    run.SetStartPictures(photo, photo);
    run.Prepare(effect);
    // A crop larger than the source's part keeps the 25 % preview's paths on a small picture.
    run.host.form4.PreviewZoom = 80;
    run.host.form4.previewPaintDue = due;
    preview[due] = run.LivePreview(11);
    result[due] = run.host.form4.PreviewResult;
    refreshes[due] = run.host.form4.previewRefreshes;
  }
  EXPECT_TRUE(preview[0].SamePixels(preview[1]));
  EXPECT_TRUE(result[0].SamePixels(result[1]));
  EXPECT_LT(refreshes[0], refreshes[1]);
}

INSTANTIATE_TEST_SUITE_P(Effects, PreviewPacing,
                         ::testing::Values(TEffectKind::Painting7, TEffectKind::OilPastelSketch, TEffectKind::Painting8,
                                           TEffectKind::Painting9, TEffectKind::Painting10, TEffectKind::PencilSketch4),
                         [](const auto& info) { return "Effect" + std::to_string(EffectNumber(info.param)); });
