/*
 * Checks ModifyPicture against the toolkit calls it stands for, written out by hand for a table of
 * slider rows, and then its two special cases: all sliders at zero, and a median stopped part way.
 * The last two tests cover the preview's geometry: ClampPreviewCrop keeps the area's corner in
 * range, and CopyPreviewArea fills what lies past the source with white and draws a black frame.
 */
#include "drawing/runs/source_modifications.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "effects/headless_host.h"
#include "effects/median_histogram.h"
#include "effects/neighbourhood_filters.h"
#include "effects/tone.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::At;
using test::PhotoCrop;
using test::Rgb;

namespace {

// The photo is loaded once and shared by reference. The tests copy it before changing anything,
// since the toolkit routines work in place and a change here would reach later tests.
const Bitmap& Crop() {
  static const Bitmap crop = PhotoCrop("building.jpg", 260, 180, 90, 70);
  return crop;
}

// The toolkit routines one row of sliders calls, written out in the window's order.
using Steps = std::function<void(EffectContext&, Bitmap&)>;

// The two directions of contrast use different routines and scales: -60 is passed on as it is,
// around level 127, while 35 reaches EnhanceContrast as 70. Zero takes the second branch.
void Tone(EffectContext& ctx, Bitmap& b, int brightness, int contrast, int saturation) {
  AdjustBrightness(b, brightness);
  if (contrast < 0)
    ContrastAroundLevel(b, 127, contrast);
  else
    EnhanceContrast(ctx, b, 2 * contrast);
  AdjustSaturation(ctx, b, saturation);
}

// One row of the table. The slider values stand in the order brightness, contrast, saturation,
// sharpen (above zero) or blur (below zero), median; the steps must produce the same picture from
// the same start.
struct ChainCase {
  const char* name;
  SourceModifications sliders;
  Steps steps;
};

const ChainCase kChainCases[] = {
    {"brightness", {40, 0, 0, 0, 0}, [](EffectContext& c, Bitmap& b) { Tone(c, b, 40, 0, 0); }},
    {"darker", {-30, 0, 0, 0, 0}, [](EffectContext& c, Bitmap& b) { Tone(c, b, -30, 0, 0); }},
    {"contrast up", {0, 35, 0, 0, 0}, [](EffectContext& c, Bitmap& b) { Tone(c, b, 0, 35, 0); }},
    {"contrast down", {0, -60, 0, 0, 0}, [](EffectContext& c, Bitmap& b) { Tone(c, b, 0, -60, 0); }},
    {"saturation", {0, 0, -70, 0, 0}, [](EffectContext& c, Bitmap& b) { Tone(c, b, 0, 0, -70); }},
    {"sharpen 2", {0, 0, 0, 2, 0},
     [](EffectContext& c, Bitmap& b) {
       Tone(c, b, 0, 0, 0);
       Sharpen(b);
       Sharpen(b);
     }},
    {"blur -3: three softenings", {0, 0, 0, -3, 0},
     [](EffectContext& c, Bitmap& b) {
       // The tone calls are made at zero too, so the expected picture passes through the same
       // routines as a row that moves those sliders.
       Tone(c, b, 0, 0, 0);
       Soften(b);
       Soften(b);
       Soften(b);
     }},
    {"blur -4: a box blur first", {0, 0, 0, -4, 0},
     [](EffectContext& c, Bitmap& b) {
       // Blur has at most three softenings in these rows, and what exceeds them becomes box blurs
       // in front: -4 gives one box blur and three softenings, -5 gives two and three.
       Tone(c, b, 0, 0, 0);
       BoxBlur(b);
       Soften(b);
       Soften(b);
       Soften(b);
     }},
    {"median 1: 3 x 3", {0, 0, 0, 0, 1},
     [](EffectContext& c, Bitmap& b) {
       // The median comes before the tone steps, and its window is the slider position plus 2: 1
       // gives 3, 2 gives 4 and 9 gives 11.
       b = CreateMedianFiltered(c, b, 3);
       Tone(c, b, 0, 0, 0);
     }},
    {"median 9: 11 x 11", {0, 0, 0, 0, 9},
     [](EffectContext& c, Bitmap& b) {
       b = CreateMedianFiltered(c, b, 11);
       Tone(c, b, 0, 0, 0);
     }},
    {"all five", {-15, 20, 45, -5, 2},
     [](EffectContext& c, Bitmap& b) {
       b = CreateMedianFiltered(c, b, 4);
       Tone(c, b, -15, 20, 45);
       BoxBlur(b);
       BoxBlur(b);
       Soften(b);
       Soften(b);
       Soften(b);
     }},
};

// GoogleTest finds this by argument lookup and prints the row's name for the parameter, instead of
// the raw bytes of the struct.
void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class ModifyPictureChain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ModifyPictureChain, CallsTheToolkitInTheWindowsOrder) {
  const ChainCase& c = GetParam();
  HeadlessHost host;
  Bitmap expected = Crop();
  c.steps(host.Context(), expected);

  // A second host keeps anything the hand-written steps left in the first one's context from
  // influencing the run under test.
  HeadlessHost runHost;
  Bitmap picture = Crop();
  EXPECT_TRUE(ModifyPicture(runHost.Context(), picture, c.sliders));
  EXPECT_TRUE(picture.SamePixels(expected));
  // Without this, a row whose steps had no effect would pass even if ModifyPicture did nothing.
  EXPECT_FALSE(picture.SamePixels(Crop())) << "the row should change the picture";
}

INSTANTIATE_TEST_SUITE_P(Sliders, ModifyPictureChain, ::testing::ValuesIn(kChainCases));

TEST(ModifyPicture, AllAtZeroLeavesTheBytesAsTheyWere) {
  HeadlessHost host;
  Bitmap picture = Crop();
  // Having nothing to do counts as success; false is kept for a stopped run, as in the next test.
  EXPECT_TRUE(ModifyPicture(host.Context(), picture, {}));
  EXPECT_TRUE(picture.SamePixels(Crop()));
}

TEST(ModifyPicture, AStoppedMedianChangesNothingAndSaysSo) {
  // The filter polls before each column: a cancel at the third poll stops it part way.
  HeadlessHost host;
  host.application.cancelAtPoll = 3;
  Bitmap picture = Crop();
  // The median is the first step of the chain, so stopping it must also keep back the tone and
  // sharpening steps: brightness 50 would show at once in the comparison below.
  EXPECT_FALSE(ModifyPicture(host.Context(), picture, {50, 30, 20, 3, 4}));
  EXPECT_TRUE(picture.SamePixels(Crop()));
}

TEST(ClampPreviewCrop, StaysOnTheSourceAndAtZeroOnASmallOne) {
  struct Case {
    int wanted, sourceSide, expected;
  };
  // The largest corner is the side less 150: 400 gives 250, so 251 is pulled back to 250. A side
  // of 100 gives -50, and there the lower limit 0 has to win.
  const Case cases[] = {{-20, 400, 0}, {100, 400, 100}, {251, 400, 250}, {9999, 400, 250},
                        {40, 150, 0},  {40, 100, 0},    {-5, 100, 0},    {0, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(ClampPreviewCrop(c.wanted, c.sourceSide, 150), c.expected) << c.wanted << " on " << c.sourceSide;
}

TEST(CopyPreviewArea, ReachingPastTheSourceLeavesWhiteInsideTheFrame) {
  // 200 x 100 from (110, 0): 90 columns and 100 rows of the source, white beyond.
  Bitmap source(200, 100);
  source.Fill(RGB(10, 200, 30));
  Bitmap preview;
  CopyPreviewArea(source, 110, 0, 150, preview);
  ASSERT_EQ(preview.Width(), 150);
  ASSERT_EQ(preview.Height(), 150);
  const Rgb black{0, 0, 0}, white{255, 255, 255}, green{10, 200, 30};
  for (int i : {0, 1, 75, 148, 149}) {
    EXPECT_EQ(At(preview, i, 0), black);
    EXPECT_EQ(At(preview, i, 1), black);
    EXPECT_EQ(At(preview, i, 149), black);
    EXPECT_EQ(At(preview, 0, i), black);
    EXPECT_EQ(At(preview, 148, i), black);
  }
  // The first pixel inside the frame. Preview column x shows source column 110 + x, so column 89
  // is the source's last, 199, and column 90 is already past it.
  EXPECT_EQ(At(preview, 2, 2), green);
  EXPECT_EQ(At(preview, 89, 99), green);
  EXPECT_EQ(At(preview, 90, 50), white);
  EXPECT_EQ(At(preview, 50, 100), white);
  // The last pixel inside the frame, which leaves columns and rows 2 to 147 for the picture.
  EXPECT_EQ(At(preview, 147, 147), white);
}

}  // namespace
