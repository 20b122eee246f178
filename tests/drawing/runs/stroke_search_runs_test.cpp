/*
 * Runs Painting 4 and Painting 10 as full runs and as preview rows, and expects the same picture
 * whatever seed the generator held before. The fixture's helpers set the source, sliders and crop
 * anew for each picture, so one test can draw several on the same host. Very small sources check
 * that sizes survive. The last two tests put Painting 4 on hosts of their own, to look at a run in
 * a batch and at a cancelled one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "support/run_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::AllWhite;
using test::PhotoCrop;

namespace {

constexpr int kPainting4 = EffectNumber(TEffectKind::Painting4);
constexpr int kPainting10 = EffectNumber(TEffectKind::Painting10);

class StrokeSearchRunsTest : public test::RunTest<::testing::TestWithParam<int>> {
 protected:
  Bitmap FullRun(const Bitmap& source, int effect, std::uint32_t seedBefore) {
    return FullRun(source, effect, seedBefore, ParamDefaults(effect));
  }
  Bitmap FullRun(const Bitmap& source, int effect, std::uint32_t seedBefore, const SliderValues& sliders) {
    SetStartPictures(source, source);
    // The overloads in this class hide the inherited FullRun, so the base has to be named for the
    // call to be found.
    return EffectRun::FullRun(effect, seedBefore, sliders);
  }

  // The preview row on a crop of the source at (x, y), as the live preview hands it over.
  Bitmap Preview(const Bitmap& source, int effect, int x, int y, int w, int h, std::uint32_t seedBefore,
                 const SliderValues& sliders) {
    SetStartPictures(source, source);
    Prepare(effect, sliders);
    // The crop reaches the routine in two ways, as pixels in c and as a position and size in
    // form4. Both must describe the same area, which is why the copy below takes the same x, y, w
    // and h.
    host.form4.PreviewCropX = x;
    host.form4.PreviewCropY = y;
    host.form4.PreviewCropWidth = w;
    host.form4.PreviewCropHeight = h;
    // The result gets the crop's size before the row runs, because it is handed over as the
    // picture to draw on.
    host.form4.PreviewResult = Bitmap(w, h);
    Bitmap c(w, h);
    c.canvas().BitBlt(0, 0, w, h, source, x, y);
    PreviewRow(effect, c, host.form4.PreviewResult, seedBefore);
    return host.form4.PreviewResult;
  }
};

}  // namespace

TEST(StrokeSearchRunsOwnership, OwnsPaintings4And10) {
  EXPECT_TRUE(EffectAvailable(kPainting4));
  EXPECT_TRUE(EffectAvailable(kPainting10));
}

TEST_P(StrokeSearchRunsTest, FullRunOnAPhotoRepeatsByteForByte) {
  const int effect = GetParam();
  const Bitmap crop = PhotoCrop(240, 150, 120, 90);
  const Bitmap first = FullRun(crop, effect, 1);
  EXPECT_EQ(first.Width(), 120);
  EXPECT_EQ(first.Height(), 90);
  EXPECT_FALSE(AllWhite(first));
  EXPECT_FALSE(first.SamePixels(crop));
  EXPECT_FALSE(host.form1.Running);
  EXPECT_FALSE(host.form1.displayRunning);
  // A very different seed must change nothing: these effects may not depend on what the generator
  // held before the run.
  const Bitmap second = FullRun(crop, effect, 0xCAFEF00D);
  EXPECT_TRUE(second.SamePixels(first));
  // FullRun sets the source again at its start, so this looks at what the second run left.
  EXPECT_TRUE(host.form1.source.SamePixels(crop));
}

TEST_P(StrokeSearchRunsTest, PreviewRowOnAPhotoRepeatsByteForByte) {
  const int effect = GetParam();
  // A larger source keeps Painting 4's preview share, and so its iteration count, small.
  const Bitmap source = PhotoCrop(60, 40, 480, 360);
  // The crop ends at (320, 240), well inside the source, and covers 120 x 90 of 480 x 360 pixels,
  // one sixteenth of the area.
  const Bitmap first = Preview(source, effect, 200, 150, 120, 90, 5, ParamDefaults(effect));
  EXPECT_EQ(first.Width(), 120);
  EXPECT_EQ(first.Height(), 90);
  EXPECT_FALSE(AllWhite(first));
  EXPECT_FALSE(host.form1.Running);
  const Bitmap second = Preview(source, effect, 200, 150, 120, 90, 987654321, ParamDefaults(effect));
  EXPECT_TRUE(second.SamePixels(first));
}

TEST_P(StrokeSearchRunsTest, TinyPicturesKeepTheirSize) {
  const int effect = GetParam();
  for (const auto& [w, h] : {std::pair{1, 1}, {2, 2}, {6, 6}, {7, 7}, {15, 4}, {3, 30}}) {
    Bitmap source(w, h);
    source.Fill(RGB(90, 140, 200));
    // Painting 4 with few iterations and candidates: a tiny source gives its preview the
    // largest share.
    const SliderValues quick = effect == 7 ? SliderValues{20, 80, 0, 10, 2} : ParamDefaults(effect);
    // The default sliders stay in use for Painting 10; the quick set applies to effect 7, which is
    // Painting 4.
    const Bitmap r = FullRun(source, effect, 7, quick);
    EXPECT_EQ(r.Width(), w);
    EXPECT_EQ(r.Height(), h);
    // The 40 x 40 crop is larger than every source in the list in at least one direction, and the
    // preview must keep its width all the same.
    const Bitmap p = Preview(source, effect, 0, 0, 40, 40, 7, quick);
    EXPECT_EQ(p.Width(), 40);
  }
}

INSTANTIATE_TEST_SUITE_P(Paintings, StrokeSearchRunsTest, ::testing::Values(kPainting4, kPainting10));

TEST(Painting4RunTest, DrawsInABatchTooAndWritesTheElapsedTime) {
  HeadlessHost host;
  const Bitmap crop = PhotoCrop(100, 100, 70, 63);
  host.form1.source = crop;
  host.form1.result = crop;
  host.form4.SetSlots({20, 80, 2, 10, 3});
  // The visible batch window together with Running already set is the state a batch leaves for
  // each file. The run must draw in spite of the raised flag and lower it at the end.
  host.form2.visible = true;
  host.form1.Running = true;  // set by the batch before each file's run
  RunEffectWrapper(host.Context(), kPainting4);
  EXPECT_FALSE(AllWhite(host.form1.result));
  EXPECT_TRUE(test::IsElapsedTimeCaption(host.form1.caption))
      << host.form1.caption;
  EXPECT_FALSE(host.form1.Running);
}

TEST(Painting4RunTest, CancelLeavesThePartialPaintingWithoutCaption) {
  HeadlessHost host;
  const Bitmap crop = PhotoCrop(100, 100, 70, 63);
  host.form1.source = crop;
  host.form1.result = crop;
  host.form4.SetSlots({20, 80, 2, 10, 3});
  // The run has to reach its 200th poll for the cancel to happen at all; the check of
  // CancelRequested below proves that it did. An empty caption then tells this ending from a
  // complete run, which writes the elapsed time.
  host.application.cancelAtPoll = 200;
  RunEffectWrapper(host.Context(), kPainting4);
  EXPECT_TRUE(host.form2.CancelRequested);
  EXPECT_TRUE(host.form1.caption.empty());
  EXPECT_FALSE(host.form1.Running);
  EXPECT_EQ(host.form1.result.Width(), 70);
}
