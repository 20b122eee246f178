#include "effects/merge_source_result.h"

#include <gtest/gtest.h>

#include "effects/headless_host.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::At;
using test::Rgb;
using test::Uniform;

namespace {

}  // namespace

// Source (200, 100, 0) merged with result (50, 150, 255), channel by channel:
// blend = TB1 * R / 255 + S * (255 - TB1) / 255, product = min(S * R / (455 - 4 * TB5), 255),
// out = product * TB2 / 255 + blend * (255 - TB2) / 255.
TEST(MergeSourceAndResult, UniformPicturesBySliders) {
  struct Case {
    int tb1, tb2, tb5;
    Rgb expected;
  };
  const Case cases[] = {
      {0, 0, 50, {200, 100, 0}},     // the source
      {255, 0, 50, {50, 150, 255}},  // the result unchanged
      {127, 0, 50, {124, 124, 127}},
      {0, 255, 50, {39, 58, 0}},     // the plain product S * R / 255
      {0, 255, 100, {181, 255, 0}},  // divided by 55 and clipped
      {0, 255, 0, {21, 32, 0}},      // divided by 455
      {127, 100, 50, {90, 97, 77}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "TB1 " << c.tb1 << " TB2 " << c.tb2 << " TB5 " << c.tb5);
    HeadlessHost host;
    host.form4.SetSlots({c.tb1, c.tb2, c.tb5, 0, 0});
    Bitmap res = Uniform(3, 2, RGB(50, 150, 255));
    MergeSourceAndResult(host.Context(), Uniform(3, 2, RGB(200, 100, 0)), res);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(At(res, x, y), c.expected);
  }
}

// At the lightest setting two equal channels of 119 or more multiply to white; 118 gives 253.
TEST(MergeSourceAndResult, LightestProductClips) {
  HeadlessHost host;
  host.form4.SetSlots({0, 255, 100, 0, 0});
  Bitmap res = Uniform(1, 1, RGB(119, 118, 0));
  MergeSourceAndResult(host.Context(), Uniform(1, 1, RGB(119, 118, 0)), res);
  EXPECT_EQ(At(res, 0, 0), (Rgb{255, 253, 0}));
}

TEST(MergeSourceAndResult, PicturesOfDifferentSizesAreLeftAlone) {
  HeadlessHost host;
  host.form1.Running = true;
  host.form4.SetSlots({0, 0, 50, 0, 0});
  for (const auto& [w, h] : {std::pair{4, 3}, std::pair{3, 4}, std::pair{0, 0}}) {
    Bitmap res = Uniform(w, h, RGB(50, 150, 255));
    MergeSourceAndResult(host.Context(), Uniform(3, 3, clBlack), res);
    EXPECT_TRUE(res.SamePixels(Uniform(w, h, RGB(50, 150, 255))));
  }
  EXPECT_TRUE(host.form1.Running);
  EXPECT_EQ(host.form1.progressBegins, 0);
  EXPECT_TRUE(host.form1.progressPositions.empty());
}

TEST(MergeSourceAndResult, ClearsTheBusyFlagAndEndsTheDisplay) {
  HeadlessHost host;
  host.form1.Running = true;
  host.form4.SetSlots({127, 0, 50, 0, 0});
  Bitmap res = Uniform(5, 5, clWhite);
  MergeSourceAndResult(host.Context(), Uniform(5, 5, clBlack), res);
  EXPECT_FALSE(host.form1.Running);
  EXPECT_EQ(host.form1.progressBegins, 1);
  EXPECT_EQ(host.form1.progressEnds, 1);
  EXPECT_FALSE(host.form1.displayRunning);
}
