#include "drawing/runs/manual_brush.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>
#include <vector>

#include "drawing/runs/effect_table.h"
#include "effects/headless_host.h"
#include "gfx/random.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::At;
using test::PhotoCrop;
using test::Uniform;

namespace {

const Bitmap& Photo() {
  static const Bitmap photo = PhotoCrop("building.jpg", 300, 200, 120, 90);
  return photo;
}

// The photo with a bright block, so that the merge with the source differs from the source.
Bitmap OldResult() {
  Bitmap r = Photo();
  r.canvas().Brush.Color = RGB(20, 200, 90);
  r.canvas().FillRect({30, 20, 90, 70});
  return r;
}

TEST(ManualBrushSizes, BrushCursorAndMaskValues) {
  struct Side {
    int size;
    bool x2;
    int side;
  };
  for (const Side s : {Side{99, false, 100}, Side{99, true, 200}, Side{5, false, 6}, Side{6, false, 6},
                       Side{199, true, 400}}) {
    EXPECT_EQ(ManualBrushSide(s.size, s.x2), s.side) << s.size << " " << s.x2;
    EXPECT_EQ(MakeManualBrushBitmap(ManualBrushShape(), s.size, s.x2).Width(), s.side);
  }
  struct Cursor {
    int zoom, size;
    bool x2;
    int side;
  };
  for (const Cursor c : {Cursor{100, 99, false, 83}, Cursor{10, 99, false, 17}, Cursor{100, 99, true, 166},
                         Cursor{10, 99, true, 34}, Cursor{1000, 199, false, 251}}) {
    EXPECT_EQ(ManualBrushCursorSide(c.zoom, c.size, c.x2), c.side) << c.zoom << " " << c.size;
  }
  // A black brush pixel drives the cell to 0 at full strength; at 5 % nothing goes below 242.
  EXPECT_EQ(ManualBrushMaskValue(0, 100), 0);
  EXPECT_EQ(ManualBrushMaskValue(0, 5), 242);
  EXPECT_EQ(ManualBrushMaskValue(128, 50), 191);
}

TEST(ManualBrushStamp, TintsDarkPixelsAndClipsEverywhere) {
  Bitmap brush(4, 4);
  brush.Fill(clWhite);
  brush.canvas().SetPixel(1, 1, clBlack);
  brush.canvas().SetPixel(2, 2, RGB(249, 40, 100));
  TManualBrushMask mask;
  mask.Allocate(10, 8);
  // An overlay smaller than the brush, as one cut at the picture's edge would be.
  Bitmap overlay = Uniform(3, 2, RGB(100, 100, 100));
  StampManualBrush(mask, brush, overlay, 8, 6, 100);
  EXPECT_EQ(At(overlay, 1, 1), (test::Rgb{150, 0, 150}));
  EXPECT_EQ(At(overlay, 0, 0), (test::Rgb{100, 100, 100}));
  EXPECT_EQ(mask.At(9, 7), 0);
  ASSERT_TRUE(mask.Touched());
  EXPECT_EQ(mask.TouchedBox(), (TRect{9, 7, 9, 7}));
  // The patch is widened by 10 and cut to the picture.
  EXPECT_EQ(ManualStrokePatch(mask), (TRect{0, 0, 10, 8}));
  mask.Refill();
  EXPECT_FALSE(mask.Touched());
  EXPECT_EQ(mask.At(9, 7), 255);

  // White brush pixels mark nothing at any strength (the formula alone would give 254).
  for (const int strength : {5, 37, 100}) {
    Bitmap white(4, 4);
    white.Fill(RGB(250, 250, 250));
    Bitmap under = Uniform(4, 4, RGB(100, 100, 100));
    StampManualBrush(mask, white, under, 2, 2, strength);
    EXPECT_FALSE(mask.Touched()) << strength;
    EXPECT_TRUE(under.SamePixels(Uniform(4, 4, RGB(100, 100, 100))));
  }

  // A brush wholly off the mask changes nothing on it.
  for (const auto& [x, y] : {std::pair{-4, 0}, std::pair{10, 0}, std::pair{0, -4}, std::pair{3, 8}})
    StampManualBrush(mask, brush, overlay, x, y, 100);
  EXPECT_FALSE(mask.Touched());
}

TEST(ManualBrushStroke, DabsOffThePictureRenderNothing) {
  HeadlessHost host;
  Bitmap result = OldResult();
  const Bitmap before = result;
  TManualBrushMask mask;
  mask.Allocate(result.Width(), result.Height());
  const Bitmap brush = MakeManualBrushBitmap(ManualBrushShape(), 20, false);
  for (const auto& [x, y] : {std::pair{-40, 10}, std::pair{200, 40}, std::pair{60, -30}, std::pair{60, 130}})
    ManualBrushDab(result, mask, brush, x, y, 100);
  EXPECT_TRUE(result.SamePixels(before));
  host.form4.EffectIndex = EffectNumber(TEffectKind::PencilSketch2);
  EXPECT_EQ(RenderManualStroke(host.Context(), result, Photo(), mask, 0, 0).Width(), 0);
  EXPECT_TRUE(result.SamePixels(before));
}

// A stroke, for every effect: only the patch around the marks changes, and there the result is
// the blend of the effect's output on the source patch and the previous pixels.
class ManualBrushEffectTest : public ::testing::TestWithParam<int> {};

TEST_P(ManualBrushEffectTest, StrokeChangesOnlyItsPatchByTheBlend) {
  const int effect = GetParam();
  HeadlessHost host;
  host.form4.EffectIndex = effect;
  host.form4.SetSlots(ParamDefaults(effect));
  host.form1.RetouchMode = true;
  host.form1.source = Photo();
  host.form1.result = OldResult();
  const Bitmap old = host.form1.result;
  TManualBrushMask mask;
  mask.Allocate(old.Width(), old.Height());
  const Bitmap brush = MakeManualBrushBitmap(ManualBrushShape(), 11, false);
  Bitmap tinted = old;
  for (int x = 40; x <= 52; x += 4) ManualBrushDab(tinted, mask, brush, x, 30, 100);
  ASSERT_FALSE(tinted.SamePixels(old));
  const TRect patch = ManualStrokePatch(mask);

  // The effect's output on the same patch, drawn from the same generator state.
  Bitmap src(patch.Width(), patch.Height()), dst;
  src.canvas().BitBlt(0, 0, src.Width(), src.Height(), Photo(), patch.left, patch.top);
  if (effect == EffectNumber(TEffectKind::MergeSourceResult)) {
    dst = Bitmap(src.Width(), src.Height());
    dst.canvas().BitBlt(0, 0, dst.Width(), dst.Height(), old, patch.left, patch.top);
  } else {
    dst = src;
  }
  // Painting 4 reads its patch from the source at the preview crop, as the stroke sets it.
  host.form4.PreviewCropX = patch.left;
  host.form4.PreviewCropY = patch.top;
  host.form4.PreviewCropWidth = patch.Width();
  host.form4.PreviewCropHeight = patch.Height();
  RandSeed = 4242;
  ProcessManualBrush(host.Context(), src, dst);

  Bitmap result = old;
  // Some routines move their own sliders: the stroke starts from the same positions.
  host.form4.SetSlots(ParamDefaults(effect));
  RandSeed = 4242;
  EXPECT_EQ(RenderManualStroke(host.Context(), result, Photo(), mask, 0, 0), patch);
  for (int y = 0; y < old.Height(); ++y)
    for (int x = 0; x < old.Width(); ++x) {
      const bool inside = x >= patch.left && x < patch.right && y >= patch.top && y < patch.bottom;
      if (!inside) {
        ASSERT_EQ(At(result, x, y), At(old, x, y)) << x << "," << y;
        continue;
      }
      const int m = mask.At(x, y);
      const test::Rgb e = At(dst, x - patch.left, y - patch.top), p = At(old, x, y);
      const auto mix = [m](int a, int b) { return (a * (255 - m) + b * m) / 255; };
      ASSERT_EQ(At(result, x, y), (test::Rgb{mix(e.r, p.r), mix(e.g, p.g), mix(e.b, p.b)})) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(AllEffects, ManualBrushEffectTest, ::testing::Range(0, kEffectCount));

TEST(ManualBrushStroke, EmergenceThatGaveUpLeavesTheNextStrokeWhole) {
  // On this small patch the shapes are refused often enough that the routine gives up and
  // raises the stop flag itself. The next stroke must still be drawn whole, the same as the
  // first.
  for (const TEffectKind kind : {TEffectKind::Emergence, TEffectKind::Emergence2}) {
    const int effect = EffectNumber(kind);
    HeadlessHost host;
    host.form1.RetouchMode = true;
    host.form4.EffectIndex = effect;
    const Bitmap brush = MakeManualBrushBitmap(ManualBrushShape(), 11, false);
    std::vector<Bitmap> results;
    for (int stroke = 0; stroke < 2; ++stroke) {
      host.form4.SetSlots(ParamDefaults(effect));
      Bitmap result = OldResult();
      TManualBrushMask mask;
      mask.Allocate(result.Width(), result.Height());
      Bitmap scratch = result;
      for (int x = 40; x <= 52; x += 4) ManualBrushDab(scratch, mask, brush, x, 30, 100);
      RenderManualStroke(host.Context(), result, Photo(), mask, 0, 0);
      EXPECT_TRUE(host.form2.CancelRequested) << effect;
      results.push_back(result);
    }
    EXPECT_TRUE(results[0].SamePixels(results[1])) << effect;
  }
}

TEST(ManualBrushStroke, FramedResultTakesTheMatchingSourceAndWhiteBeyondIt) {
  // Effect 14 with no finishing options renders the source patch as it is: the result shows
  // where the patch was read.
  HeadlessHost host;
  host.form4.EffectIndex = EffectNumber(TEffectKind::FrameTextureTextOnly);
  const Bitmap source = Photo();
  Bitmap result = Uniform(source.Width() + 40, source.Height() + 40, RGB(0, 0, 255));
  TManualBrushMask mask;
  mask.Allocate(result.Width(), result.Height());
  Bitmap black(30, 30);
  black.Fill(clBlack);
  // Over the frame's top left corner, so part of the patch lies outside the source.
  Bitmap scratch = result;
  ManualBrushDab(scratch, mask, black, 20, 20, 100);
  const TRect patch = RenderManualStroke(host.Context(), result, source, mask, 20, 20);
  EXPECT_EQ(patch, (TRect{0, 0, 44, 44}));
  EXPECT_EQ(At(result, 25, 25), At(source, 5, 5));
  EXPECT_EQ(At(result, 10, 10), (test::Rgb{255, 255, 255}));
  EXPECT_EQ(At(result, 40, 40), (test::Rgb{0, 0, 255}));
}

TEST(ManualBrushStroke, WeakBrushMovesThePixelLittle) {
  HeadlessHost host;
  host.form4.EffectIndex = EffectNumber(TEffectKind::FrameTextureTextOnly);
  const Bitmap source = Uniform(60, 60, clBlack);
  Bitmap result = Uniform(60, 60, clWhite);
  TManualBrushMask mask;
  mask.Allocate(60, 60);
  Bitmap black(20, 20);
  black.Fill(clBlack);
  Bitmap scratch = result;
  ManualBrushDab(scratch, mask, black, 30, 30, 5);
  RenderManualStroke(host.Context(), result, source, mask, 0, 0);
  // m = 242: white moves 13/255 of the way to black.
  EXPECT_EQ(At(result, 30, 30), (test::Rgb{242, 242, 242}));
  EXPECT_EQ(At(result, 5, 5), (test::Rgb{255, 255, 255}));
}

}  // namespace
