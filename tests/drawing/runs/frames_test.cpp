/*
 * Checks picture frames, triptychs, edge shading and the 200 x 200 frame preview against pixels
 * worked out by hand. A picture frame is a border around a light opening: the opening is measured
 * first, then the frame is scaled so that the opening fits the picture, and the picture is laid
 * into it. Most tests use numbered pictures, whose colours tell which source pixel landed where,
 * and a synthetic frame with known borders. The program's real frame pictures are then held to the
 * conditions that this measurement and the preview's corner search rely on.
 */
#include "drawing/runs/frames.h"

#include <gtest/gtest.h>

#include <string>

#include "effects/headless_host.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::Numbered;

namespace {

// A dark frame of the given borders around a white opening.
Bitmap SyntheticFrame(int w, int h, int left, int top, int right, int bottom) {
  // FillRect leaves out its right and bottom edges, so a 200-pixel width with borders of 20 has
  // white columns 20 to 179.
  Bitmap f(w, h);
  f.Fill(RGB(90, 60, 30));
  f.canvas().Brush.Color = clWhite;
  f.canvas().FillRect({left, top, w - right, h - bottom});
  return f;
}

TEST(FrameOpeningTest, LightIsAColourValueOfAtLeastD2F000) {
  // A colour value holds blue in the high byte, then green, then red, and is compared as one
  // number. RGB(255, 255, 200) is 0xC8FFFF, below 0xD2F000, so a pale yellow fails although red
  // and green are full. Column 4 lies outside the bitmap and counts as not light.
  Bitmap b(4, 1);
  b.canvas().SetPixel(0, 0, 0xD2F000);
  b.canvas().SetPixel(1, 0, 0xD2EFFF);  // blue 210, green 239, red 255: not light
  b.canvas().SetPixel(2, 0, 0xD30000);  // blue 211 alone is enough
  b.canvas().SetPixel(3, 0, RGB(255, 255, 200));
  EXPECT_TRUE(IsLightPixel(b, 0, 0));
  EXPECT_FALSE(IsLightPixel(b, 1, 0));
  EXPECT_TRUE(IsLightPixel(b, 2, 0));
  EXPECT_FALSE(IsLightPixel(b, 3, 0));
  EXPECT_FALSE(IsLightPixel(b, 4, 0));
}

TEST(FrameOpeningTest, MeasuresTheFirstLightColumnAndRowAndTheFarBordersLessTwo) {
  // White ends at column 179 and row 134. The far borders of 20 and 15 are reported as 18 and 13,
  // which makes the opening 200 - 20 - 18 = 162 by 150 - 15 - 13 = 122.
  const FrameOpening o = MeasureFrameOpening(SyntheticFrame(200, 150, 20, 15, 20, 15));
  EXPECT_EQ(o.c, 20);
  EXPECT_EQ(o.g, 15);
  EXPECT_EQ(o.d, 18);
  EXPECT_EQ(o.h, 13);
}

TEST(PictureFrameTest, ThePictureTakesTheOpeningAndOverlapsTwoFramePixelsRightAndBelow) {
  Bitmap p = Numbered(162, 122);
  const Bitmap original = p;
  PutInFramePicture(p, SyntheticFrame(200, 150, 20, 15, 20, 15), nullptr);
  // Opening 162 x 122: scale 1, and the height one less than the frame's.
  ASSERT_EQ(p.Width(), 200);
  ASSERT_EQ(p.Height(), 149);
  // The picture starts at (20, 15), so its last pixel (161, 121) lands on (181, 136). That covers
  // frame columns 180 and 181, and column 182 is the first frame column left visible on the right.
  EXPECT_EQ(p.canvas().Pixel(20, 15), original.canvas().Pixel(0, 0));
  EXPECT_EQ(p.canvas().Pixel(181, 136), original.canvas().Pixel(161, 121));
  EXPECT_EQ(p.canvas().Pixel(182, 60), RGB(90, 60, 30));
  EXPECT_EQ(p.canvas().Pixel(19, 60), RGB(90, 60, 30));
}

TEST(PictureFrameTest, FrameScalesWithThePicture) {
  Bitmap p = Numbered(324, 244);
  PutInFramePicture(p, SyntheticFrame(200, 150, 20, 15, 20, 15), nullptr);
  // v = 324 * 20000 div 162 = 40000, b = 244 * 20000 div 122 = 40000.
  EXPECT_EQ(p.Width(), 400);
  // Both scales are 40000 / 20000 = 2, so the height is 150 x 2 less one, and the opening's corner
  // (20, 15) moves to (40, 30).
  EXPECT_EQ(p.Height(), 299);
  EXPECT_EQ(p.canvas().Pixel(40, 30), RGB(20, 20, 77));
}

TEST(PictureFrameTest, PortraitPictureTurnsALandscapeFrame) {
  Bitmap p = Numbered(122, 162);
  // Borders differ so the turn shows: left 20, top 15, right 30, bottom 25 before turning.
  PutInFramePicture(p, SyntheticFrame(200, 150, 20, 15, 30, 25), nullptr);
  // Turned clockwise the frame is 150 x 200 with left 25, top 20, right 15, bottom 30:
  // c = 25, g = 20, d = 13, h = 28, opening 112 x 152.
  const std::int64_t v = 122 * 20000 / 112, b = 162 * 20000 / 152;
  // The two scales differ slightly because width and height are fitted separately: v = 21785 and b
  // = 21315 after integer division. The result is 163 x 212 and the picture's first pixel sits at
  // (27, 21).
  EXPECT_EQ(p.Width(), 150 * v / 20000);
  EXPECT_EQ(p.Height(), 200 * b / 20000 - 1);
  EXPECT_EQ(p.canvas().Pixel(static_cast<int>(25 * v / 20000), static_cast<int>(20 * b / 20000)), RGB(20, 20, 77));
}

TEST(PictureFrameTest, TintDoesNotMoveTheOpening) {
  Bitmap plain = Numbered(162, 122), tinted = plain;
  const Bitmap frame = SyntheticFrame(200, 150, 20, 15, 20, 15);
  PutInFramePicture(plain, frame, nullptr);
  // These offsets would turn the white opening into pure red, value 0x0000FF, which is not light.
  // Equal sizes therefore show that the opening is measured on the untinted frame.
  const std::array<int, 3> red{255, -255, -255};
  PutInFramePicture(tinted, frame, &red);
  ASSERT_EQ(tinted.Width(), plain.Width());
  ASSERT_EQ(tinted.Height(), plain.Height());
  EXPECT_EQ(tinted.canvas().Pixel(5, 5), RGB(255, 0, 0));
  EXPECT_EQ(tinted.canvas().Pixel(100, 70), plain.canvas().Pixel(100, 70));
}

TEST(PictureFrameTest, NumbersOutsideTheRangeAreFrameOne) {
  // A choice number is not the number in the picture's name: realistic 8 is Frame10 and coloured 3
  // is Frame8. Numbers outside the range fall back to Frame1 instead of failing.
  EXPECT_EQ(RealisticFramePicture(0).fileName, pictures::Frame1.fileName);
  EXPECT_EQ(RealisticFramePicture(13).fileName, pictures::Frame1.fileName);
  EXPECT_EQ(RealisticFramePicture(8).fileName, pictures::Frame10.fileName);
  EXPECT_EQ(RealisticFramePicture(12).fileName, pictures::Frame14.fileName);
  EXPECT_EQ(ColoredFramePicture(3).fileName, pictures::Frame8.fileName);
  EXPECT_EQ(ColoredFramePicture(5).fileName, pictures::Frame7.fileName);
  EXPECT_EQ(ColoredFramePicture(6).fileName, pictures::Frame1.fileName);
}

// Every frame picture the program draws has its opening where the measurement looks for it,
// inside a real border, and frames a 1000 x 750 picture and a portrait one around the picture.
TEST(PictureFrameTest, TheProgramsFramePicturesPassTheOpeningTest) {
  std::vector<const ProgramPictureInfo*> frames;
  // Addresses are kept for the second loop, so the lookup has to return references to objects that
  // outlive this statement.
  for (int n = 1; n <= 12; ++n) frames.push_back(&RealisticFramePicture(n));
  frames.push_back(&pictures::Frame8);
  for (const ProgramPictureInfo* info : frames) {
    SCOPED_TRACE(std::string(info->fileName));
    ASSERT_TRUE(ProgramPictureExists(*info));
    const Bitmap& f = FramePictureBitmap(*info);
    ASSERT_EQ(f.Width(), info->width);
    ASSERT_EQ(f.Height(), info->height);
    const int fw = f.Width(), fh = f.Height();
    // These probes lie a quarter of the side in from each edge, on the middle row or column, and
    // must already be inside the opening.
    EXPECT_TRUE(IsLightPixel(f, fw / 4, fh / 2));
    EXPECT_TRUE(IsLightPixel(f, fw - fw / 4, fh / 2));
    EXPECT_TRUE(IsLightPixel(f, fw / 2, fh / 4));
    EXPECT_TRUE(IsLightPixel(f, fw / 2, fh - fh / 4));
    const FrameOpening o = MeasureFrameOpening(f);
    // A border of at least 4 % of the side on every side, its inner edge where the walk stopped.
    EXPECT_GT(o.c, fw / 25);
    EXPECT_GT(o.d, fw / 25);
    EXPECT_GT(o.g, fh / 25);
    EXPECT_GT(o.h, fh / 25);
    EXPECT_FALSE(IsLightPixel(f, o.c - 1, fh / 2));
    EXPECT_FALSE(IsLightPixel(f, fw / 2, o.g - 1));
    // The far borders are reported two short, so the first border column beyond the opening is fw
    // - d - 2. In the synthetic frame that is 200 - 18 - 2 = 180, just past the last white column
    // 179.
    EXPECT_FALSE(IsLightPixel(f, fw - o.d - 2, fh / 2));
    EXPECT_FALSE(IsLightPixel(f, fw / 2, fh - o.h - 2));
    // The preview's corner search finds the inner corner of the frame stretched to 700 x 700.
    Bitmap corner(200, 200);
    // The 200 x 200 bitmap clips the stretched frame to its top left part. The search walks up
    // column 180 and left along row 180 from 199, so both starting points must be light or it
    // would stop at once.
    corner.canvas().StretchDraw({0, 0, 700, 700}, f);
    EXPECT_TRUE(IsLightPixel(corner, 180, 199));
    EXPECT_TRUE(IsLightPixel(corner, 199, 180));

    Bitmap p = Numbered(1000, 750);
    PutInFramePicture(p, f, nullptr);
    // Borders above 4 % on both sides must add more than 80 to the width and more than 60 to the
    // height.
    EXPECT_GT(p.Width(), 1000 + 2 * 1000 / 25);
    EXPECT_GT(p.Height(), 750 + 2 * 750 / 25);
    Bitmap portrait = Numbered(300, 400);
    PutInFramePicture(portrait, f, nullptr);
    EXPECT_GT(portrait.Height(), portrait.Width());
  }
}

TEST(PictureFrameTest, AddFrameRecordsTheResultSize) {
  HeadlessHost host;
  Bitmap p = Numbered(400, 300);
  AddFrame(host.Context(), p, 4);
  EXPECT_EQ(host.form1.ResultWidth, p.Width());
  EXPECT_EQ(host.form1.ResultHeight, p.Height());
  EXPECT_GT(p.Width(), 400);
}

TEST(TriptychTest, PanelsOfAThirdSideBySide) {
  Bitmap p = Numbered(301, 200);
  MakeHorizontalTriptych(p, 150, 75, RGB(1, 2, 3));
  // The last column of a 301-pixel picture is not shown: panels of 100 columns.
  ASSERT_EQ(p.Width(), 301 + 150 + 150 - 1);
  ASSERT_EQ(p.Height(), 350);
  // The third panel starts at 75 + 2 x (100 + 75) = 425. Its last column shows source column 299,
  // and source column 300 is dropped, so 525 is already fill.
  EXPECT_EQ(p.canvas().Pixel(425 + 99, 75 + 50), RGB(299 % 200 + 20, 70, 77));
  EXPECT_EQ(p.canvas().Pixel(425 + 100, 75 + 50), RGB(1, 2, 3));
}

TEST(TriptychTest, MarginAndDistanceZero) {
  Bitmap p = Numbered(90, 40);
  MakeHorizontalTriptych(p, 0, 0, RGB(1, 2, 3));
  ASSERT_EQ(p.Width(), 89);
  ASSERT_EQ(p.Height(), 40);
  // The third panel starts at column 60; the picture's last column falls outside.
  EXPECT_EQ(p.canvas().Pixel(75, 25), RGB(95, 45, 77));
}

TEST(PanelShadeTest, LowersTheTopAndLeftEdgesMitred) {
  Bitmap b(40, 30);
  b.Fill(RGB(200, 200, 200));
  ShadePanelEdges(b, 5, 4, 35, 30);
  auto grey = [&](int x, int y) { return GetRValue(b.canvas().Pixel(x, y)); };
  // The shade takes 80 off at the edge and 8 less for each pixel inward, ending at 10 pixels. The
  // nearer of the two edges decides: 3 pixels away gives 200 - 56 = 144.
  EXPECT_EQ(grey(5, 4), 120);
  EXPECT_EQ(grey(10, 4), 120);
  EXPECT_EQ(grey(5, 9), 120);
  EXPECT_EQ(grey(8, 9), 144);   // dx 3 <= dy 5: the left edge's shade
  EXPECT_EQ(grey(10, 7), 144);  // dx 5 > dy 3: the top edge's shade
  EXPECT_EQ(grey(15, 14), 200);
  EXPECT_EQ(grey(4, 9), 200);   // outside the rectangle
  EXPECT_EQ(grey(36, 4), 200);
  // Darker pictures stop at 0.
  Bitmap dark(12, 12);
  dark.Fill(RGB(30, 30, 30));
  ShadePanelEdges(dark, 0, 0, 12, 12);
  EXPECT_EQ(GetRValue(dark.canvas().Pixel(0, 0)), 0);
}

// Draws into a 200 x 200 preview with a margin of 40, which puts the source 20 pixels inside the
// mat's outer edge unless a test sets another margin.
class FramePreviewTest : public test::HeadlessTest<> {
 protected:
  FrameSettings s;
  Bitmap preview{200, 200};
  void SetUp() override {
    host.form1.source = Numbered(300, 200);
    host.form4.FrameFillColor = RGB(10, 0, 30);
    host.form4.FrameLineColor = RGB(250, 240, 5);
    s.addFrame = true;
    s.margin = 40;
  }
  TColor At(int x, int y) const { return preview.canvas().Pixel(x, y); }
};

TEST_F(FramePreviewTest, SolidAndLinedShowTheCornerOfTheMat) {
  // A 50 x 50 source covers 20 to 69, leaving room to see what lies beyond it. At column 100 the
  // mat still shows in row 21, although the source itself starts at 20, and farther in the
  // background is grey.
  host.form1.source = Numbered(50, 50);
  s.style = kSolidFrame;
  EXPECT_TRUE(DrawFramePreview(ctx, preview, s));
  EXPECT_EQ(At(0, 0), clBlack);
  EXPECT_EQ(At(1, 100), clBlack);
  EXPECT_EQ(At(199, 199), clBlack);
  EXPECT_EQ(At(2, 2), RGB(10, 0, 30));
  EXPECT_EQ(At(100, 21), RGB(10, 0, 30));
  EXPECT_EQ(At(20, 20), RGB(20, 20, 77));
  EXPECT_EQ(At(69, 69), RGB(69, 69, 77));
  EXPECT_EQ(At(150, 150), RGB(128, 128, 128));
  s.style = kLinedFrame;
  DrawFramePreview(ctx, preview, s);
  EXPECT_EQ(At(18, 18), RGB(250, 240, 5));
  EXPECT_EQ(At(18, 150), RGB(250, 240, 5));
  EXPECT_EQ(At(150, 18), RGB(250, 240, 5));
  EXPECT_EQ(At(17, 150), RGB(10, 0, 30));
}

TEST_F(FramePreviewTest, PictureFramesShowTheSourceInTheFramesCorner) {
  s.style = kRealisticFrame;
  s.realisticPicture = 1;
  DrawFramePreview(ctx, preview, s);
  Bitmap stretched(200, 200);
  stretched.canvas().StretchDraw({0, 0, 700, 700}, FramePictureBitmap(pictures::Frame1));
  // After the walks, left and top hold the last frame column and row before the opening. The mat
  // starts on that pixel, and the source follows 20 further in, half the margin.
  int top = 199, left = 199;
  while (top > 0 && IsLightPixel(stretched, 180, top)) --top;
  while (left > 0 && IsLightPixel(stretched, left, 180)) --left;
  EXPECT_EQ(At(left, top), RGB(10, 0, 30));
  EXPECT_EQ(At(left + 20, top + 20), RGB(20, 20, 77));
  EXPECT_EQ(At(left + 25, top + 30), RGB(25, 30, 77));
  EXPECT_EQ(At(left - 1, 180), stretched.canvas().Pixel(left - 1, 180));
  // The coloured style tints the frame: coloured 1 is the same picture.
  s.style = kColoredFrame;
  s.colouredPicture = 1;
  s.offsets = {100, 0, 0};
  Bitmap tinted(200, 200);
  DrawFramePreview(ctx, tinted, s);
  // Column 10 lies in the frame's left border. Red is raised by 100 and held at 255, while green
  // and blue stay as they were.
  const TColor frame = stretched.canvas().Pixel(10, 100);
  EXPECT_EQ(tinted.canvas().Pixel(10, 100),
            RGB(std::min(255, GetRValue(frame) + 100), GetGValue(frame), GetBValue(frame)));
}

TEST_F(FramePreviewTest, TriptychIsShownWhole) {
  s.style = kTriptychFrame;
  s.margin = 150;
  s.panelDistance = 75;
  host.form4.FrameFillColor = clBlack;
  DrawFramePreview(ctx, preview, s);
  // Wt 750, Ht 500: a = floor(200 x 500 / 750) div 2 = 66, rows 34 .. 165.
  EXPECT_EQ(At(100, 33), clWhite);
  // The whole width is 300 + 2 x 150 + 2 x 75 = 750 and the height 200 + 2 x 150 = 500. Rows 33
  // and 166 are just outside the scaled triptych and show the background, white beside a black
  // fill.
  EXPECT_EQ(At(100, 166), clWhite);
  EXPECT_EQ(At(5, 40), clBlack);
  // The margin of 150 scales to 150 x 200 / 750 = 40, where the first panel begins.
  EXPECT_NE(At(40, 100), clBlack);
  // A light fill colour is shown on grey.
  host.form4.FrameFillColor = RGB(200, 200, 200);
  DrawFramePreview(ctx, preview, s);
  EXPECT_EQ(At(100, 20), RGB(128, 128, 128));
}

TEST_F(FramePreviewTest, BrushstrokesOfWideMarginsAreFlatBands) {
  s.style = kBrushstrokeFrame;
  s.margin = 350;
  host.form1.source = Numbered(300, 300);
  EXPECT_TRUE(DrawFramePreview(ctx, preview, s));
  EXPECT_EQ(At(100, 100), RGB(10, 0, 30));
  // Half of 350 is 175, so this is source pixel (0, 1).
  EXPECT_EQ(At(175, 176), RGB(20, 21, 77));
  EXPECT_FALSE(host.form1.Running);
}

TEST_F(FramePreviewTest, BrushstrokesPaintTheTopAndLeftBandsAndStopWhenTheWindowCloses) {
  s.style = kBrushstrokeFrame;
  s.margin = 60;
  int repaints = 0;
  Bitmap a(200, 200), b(200, 200);
  EXPECT_TRUE(DrawFramePreview(ctx, a, s, {[&] { ++repaints; }, [] { return false; }}));
  EXPECT_EQ(repaints, 1);
  // Without callbacks the preview must still draw, and the strokes must come out the same as in
  // the first call.
  DrawFramePreview(ctx, b, s);
  EXPECT_TRUE(a.SamePixels(b));
  EXPECT_FALSE(host.form1.Running);
  // The middle of the preview, beyond both bands, is the source.
  EXPECT_EQ(a.canvas().Pixel(150, 150), RGB(140, 140, 77));
  bool closing = false;
  int bands = 0;
  Bitmap c(200, 200);
  EXPECT_FALSE(DrawFramePreview(ctx, c, s, {{}, [&] {
                                              // The callback answers false on its first call and
                                              // true from the second on, so the drawing is broken
                                              // off midway. The preview must then return false and
                                              // still leave Running cleared.
                                              closing = ++bands > 1;
                                              return closing;
                                            }}));
  EXPECT_FALSE(host.form1.Running);
}

}  // namespace
