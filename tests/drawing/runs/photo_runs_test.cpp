#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "effects/effect_context.h"
#include "effects/effect_runtime.h"
#include "support/run_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::PhotoCrop;
using test::Uniform;

namespace {

const Bitmap& Crop() {
  static const Bitmap crop = PhotoCrop("building.jpg", 300, 200, 120, 90);
  return crop;
}

// A picture whose every pixel tells where it was.
Bitmap Numbered(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.canvas().SetPixel(x, y, RGB(x, y, 77));
  return b;
}

class PhotoRunTest : public test::RunTest<::testing::TestWithParam<int>> {
 protected:
  PhotoRunTest() {
    // The merge takes the current result: give it one that differs from the source.
    Bitmap result = Crop();
    result.canvas().Brush.Color = RGB(20, 200, 90);
    result.canvas().FillRect({30, 20, 90, 70});
    SetStartPictures(Crop(), result);
  }

  Bitmap FullRun(std::uint32_t seed) { return FinishedRun(GetParam(), seed); }
  Bitmap Preview(std::uint32_t seed) {
    host.form1.progressPositions.clear();
    return PreviewRow(GetParam(), seed);
  }
};

}  // namespace

TEST_P(PhotoRunTest, FullRunOnAPhotoCropRepeats) {
  const Bitmap a = FullRun(1);
  EXPECT_EQ(a.Width(), 120);
  EXPECT_EQ(a.Height(), 90);
  if (GetParam() != 14) {
    EXPECT_FALSE(a.SamePixels(Crop()));
  }
  EXPECT_TRUE(a.SamePixels(FullRun(2)));
  EXPECT_TRUE(host.form1.source.SamePixels(Crop()));
}

TEST_P(PhotoRunTest, PreviewRowOnAPhotoCropRepeats) {
  const Bitmap a = Preview(1);
  EXPECT_EQ(a.Width(), 120);
  EXPECT_EQ(a.Height(), 90);
  EXPECT_TRUE(a.SamePixels(Preview(2)));
  EXPECT_TRUE(host.form1.progressPositions.empty());
  EXPECT_FALSE(host.form1.Running);
}

INSTANTIATE_TEST_SUITE_P(Photo, PhotoRunTest, ::testing::Values(12, 13, 14, 19, 26, 29), test::EffectName);

// A full run of Abstract seeds TB1 + TB2 + 1 and paints TB2 + 2 layers, the preview seeds
// TB1 + TB2 and paints TB2 + 1: the preview one step further along TB2 draws the full run's
// picture when the source is the crop itself.
TEST(PhotoRuns, AbstractSeedsDifferBetweenRunAndPreview) {
  HeadlessHost host;
  host.form1.source = Crop();
  host.form1.result = Crop();
  host.form4.SetSlots({150, 5, 55, 127, 127});
  RunEffectWrapper(host.Context(), 29);
  const Bitmap full = host.form1.result;

  host.form4.visible = true;
  auto preview = [&](int tb2) {
    host.form4.SetSlots({150, tb2, 55, 127, 127});
    Bitmap c(Crop()), pr;
    RunPreviewRow(host.Context(), 29, c, pr);
    return pr;
  };
  EXPECT_TRUE(full.SamePixels(preview(6)));
  EXPECT_FALSE(full.SamePixels(preview(5)));
}

// The merge takes the source-sized centre of a larger result (a framed one, say), and the
// result takes the source's size. TB1 = 255 and TB2 = 0 give the result part unchanged.
TEST(PhotoRuns, MergeTakesTheCentreOfALargerResult) {
  struct Case {
    int rw, rh;
  };
  for (const Case c : {Case{80, 50}, Case{81, 51}, Case{40, 30}, Case{60, 40}}) {
    SCOPED_TRACE(::testing::Message() << c.rw << " x " << c.rh);
    HeadlessHost host;
    host.form1.source = Uniform(60, 40, clBlack);
    const Bitmap before = Numbered(c.rw, c.rh);
    host.form1.result = before;
    host.form4.SetSlots({255, 0, 50, 0, 0});
    RunEffectWrapper(host.Context(), 13);
    const Bitmap& r = host.form1.result;
    ASSERT_EQ(r.Width(), 60);
    ASSERT_EQ(r.Height(), 40);
    const int dx = (c.rw - 60) / 2, dy = (c.rh - 40) / 2;
    // An odd difference stretches one pixel more into the source's width.
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) {
        const int sx = dx + x * (c.rw - 2 * dx) / 60, sy = dy + y * (c.rh - 2 * dy) / 40;
        const bool inside = sx >= 0 && sy >= 0 && sx < c.rw && sy < c.rh;
        ASSERT_EQ(r.canvas().Pixel(x, y), inside ? before.canvas().Pixel(sx, sy) : clWhite) << x << ", " << y;
      }
  }
}

// The preview merges the crops at the same place of both pictures.
TEST(PhotoRuns, MergePreviewTakesTheSamePlaceOfBoth) {
  HeadlessHost host;
  host.form1.source = Uniform(100, 80, clBlack);
  host.form1.result = Numbered(100, 80);
  host.form4.visible = true;
  host.form4.PreviewCropX = 30;
  host.form4.PreviewCropY = 20;
  host.form4.SetSlots({255, 0, 50, 0, 0});
  Bitmap c(50, 40), pr(50, 40);
  RunPreviewRow(host.Context(), 13, c, pr);
  ASSERT_EQ(pr.Width(), 50);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(pr.canvas().Pixel(x, y), RGB(30 + x, 20 + y, 77));
  EXPECT_TRUE(c.SamePixels(Uniform(50, 40, clBlack)));
}

// "Frame, texture and text only": the finishing of the source, whatever the result held.
TEST(PhotoRuns, FrameTextureTextOnlyFinishesTheSource) {
  HeadlessHost host;
  host.form1.source = Crop();
  host.form1.result = Uniform(200, 100, clBlack);
  host.form4.softenEdges = true;
  RunEffectWrapper(host.Context(), 14);
  Bitmap expected;
  ApplyFinishing(host.Context(), Crop(), expected);
  EXPECT_TRUE(host.form1.result.SamePixels(expected));
  EXPECT_FALSE(expected.SamePixels(Crop()));
  EXPECT_TRUE(host.form1.progressPositions.empty());
}

// The halftone of a picture too large for its widened and turned copies: the memory message,
// the display ended, no Finalize, and the run counts as cancelled.
TEST(PhotoRuns, HalftoneOutOfMemory) {
  HeadlessHost host;
  int finalized = 0;
  host.form1.finalizeHook = [&](EffectContext&) { ++finalized; };
  host.form1.source = Uniform(kMaxPictureSide - 20, 2, clBlack);
  host.form4.SetSlots(ParamDefaults(26));
  RunEffectWrapper(host.Context(), 26);
  EXPECT_EQ(host.application.messages, std::vector<std::string>{kNotEnoughMemory});
  EXPECT_EQ(finalized, 0);
  EXPECT_FALSE(host.form1.Running);
  EXPECT_FALSE(host.form1.displayRunning);
  EXPECT_TRUE(host.form2.CancelRequested);
}

// A cancel during the first turn still cuts the result back to the source's size.
TEST(PhotoRuns, CancelledHalftoneKeepsTheSourceSize) {
  HeadlessHost host;
  host.form1.source = Crop();
  host.form4.SetSlots(ParamDefaults(26));
  host.application.cancelAtPoll = 2;
  RunEffectWrapper(host.Context(), 26);
  EXPECT_TRUE(host.form2.CancelRequested);
  EXPECT_EQ(host.form1.result.Width(), 120);
  EXPECT_EQ(host.form1.result.Height(), 90);
  EXPECT_FALSE(host.form1.displayRunning);
  EXPECT_TRUE(host.application.messages.empty());
}

// At 0 degrees the screen's lines run along the rows of the source, each band's line at the
// same rows in every column the band covers.
TEST(PhotoRuns, HalftoneAtZeroDegreesDrawsHorizontalLines) {
  HeadlessHost host;
  host.form1.source = Uniform(100, 60, RGB(90, 90, 90));
  host.form4.SetSlots({12, 0, 100, 0, 0});
  RunEffectWrapper(host.Context(), 26);
  const Bitmap& r = host.form1.result;
  for (int y = 5; y < 55; ++y) {
    const TColor left = r.canvas().Pixel(20, y);
    for (int x = 21; x < 80; ++x) ASSERT_EQ(r.canvas().Pixel(x, y), left) << x << ", " << y;
  }
}

// Tiny sources run to the end in every effect of the family, in both modes.
TEST(PhotoRuns, TinySources) {
  for (int effect : {12, 13, 14, 19, 26, 29}) {
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{1, 3}}) {
      SCOPED_TRACE(::testing::Message() << "effect " << effect << ", " << w << " x " << h);
      HeadlessHost host;
      host.form1.source = Uniform(w, h, RGB(10, 120, 240));
      host.form1.result = Uniform(w, h, RGB(10, 120, 240));
      host.form4.SetSlots(ParamDefaults(effect));
      RunEffectWrapper(host.Context(), effect);
      EXPECT_EQ(host.form1.result.Width(), w);
      EXPECT_EQ(host.form1.result.Height(), h);
      EXPECT_FALSE(host.form1.Running);
      host.form4.visible = true;
      Bitmap c = Uniform(w, h, RGB(10, 120, 240)), pr(w, h);
      RunPreviewRow(host.Context(), effect, c, pr);
      EXPECT_EQ(pr.Width(), w);
      EXPECT_EQ(pr.Height(), h);
    }
  }
}

// The centre of a turned picture, cut out as the run keeps it: what moving the centre to the
// top left and cutting the picture to size gives, whether the centre lies inside or not.
TEST(PhotoRuns, CutCentreKeepsTheMiddleOfThePicture) {
  struct Case {
    int fromW, fromH, w, h;
  };
  for (const Case c : {Case{9, 7, 4, 3}, Case{10, 8, 3, 5}, Case{6, 6, 6, 6}, Case{5, 4, 7, 3}, Case{4, 6, 2, 9}}) {
    SCOPED_TRACE(::testing::Message() << c.fromW << "x" << c.fromH << " to " << c.w << "x" << c.h);
    const Bitmap from = Numbered(c.fromW, c.fromH);
    Bitmap expected(from);
    expected.canvas().BitBlt(0, 0, c.w, c.h, expected, (c.fromW - c.w) / 2, (c.fromH - c.h) / 2);
    expected.SetSize(c.w, c.h);
    Bitmap cut(from);
    CutCentre(cut, c.w, c.h);
    EXPECT_TRUE(cut.SamePixels(expected));
  }
}
