/*
 * Checks progress reports, the stop marker, polling, finishing textures, image list cells and
 * paint texture tables against a headless host that records what it is asked to do. A test sets
 * fields on the host's forms, calls a routine with the context, then reads back counters, the
 * cancel request or pixels. Calls within a test build on each other, since the open display, the
 * marker and the request persist between them.
 */
#include "effects/effect_runtime.h"

#include <gtest/gtest.h>

#include "effects/headless_host.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::Uniform;

namespace {

struct ProgressCase {
  int current, total, phase, phases;
  int position;
};

class RuntimeTest : public test::HeadlessTest<> {
 protected:
  // Reports are ignored while Running is false, so without this the display tests would see
  // nothing.
  void SetUp() override { host.form1.Running = true; }
};

}  // namespace

TEST(ProgressPositionTest, WorkedValues) {
  // Finished passes count 100 each and the mean over all passes is cut to a whole number: 50 of
  // 100 in pass 2 of 3 gives (100 + 50) / 3 = 50.
  const ProgressCase cases[] = {
      {0, 50, 1, 1, 0},      {25, 50, 1, 1, 50},   {50, 100, 2, 3, 50}, {99, 99, 1, 2, 50},
      {0, 100, 1, 3, 0},     {100, 100, 1, 3, 33}, {101, 100, 1, 1, 102},
      {0, 0, 1, 3, 33},  // a zero total counts as done, never divides
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProgressPosition(c.current, c.total, c.phase, c.phases), c.position)
        << c.current << "/" << c.total << " pass " << c.phase << "/" << c.phases;
}

TEST_F(RuntimeTest, DisplayOpensOnFirstCallAndClosesOnLastPass) {
  ReportProgress(ctx, 0, 100, 1, 3);
  EXPECT_TRUE(host.form1.displayRunning);
  ReportProgress(ctx, 100, 100, 1, 3);  // end of pass 1 only: still running, at 33 %
  EXPECT_TRUE(host.form1.displayRunning);
  EXPECT_EQ(host.form1.ShownPercent(), 33);
  ReportProgress(ctx, 100, 100, 3, 3);
  EXPECT_FALSE(host.form1.displayRunning);
  EXPECT_EQ(host.form1.progressBegins, 1);
  EXPECT_EQ(host.form1.progressEnds, 1);
}

TEST_F(RuntimeTest, NothingHappensWhileIdleQuietOrWithoutPasses) {
  host.form1.Running = false;
  ReportProgress(ctx, 0, 100, 1, 1);
  ReportProgress(ctx, 101, 100, 1, 1);
  host.form1.Running = true;
  host.form1.QuietRun = true;
  ReportProgress(ctx, 0, 100, 1, 1);
  host.form1.QuietRun = false;
  // Running is on and QuietRun off again, so the pass count of 0 alone must keep this call silent.
  ReportProgress(ctx, 5, 100, 1, 0);
  EXPECT_EQ(host.form1.progressBegins, 0);
  EXPECT_EQ(host.form1.progressEnds, 0);
  EXPECT_TRUE(host.form1.progressPositions.empty());
}

TEST_F(RuntimeTest, ZeroTotalDoesNotFail) {
  ReportProgress(ctx, 0, 0, 1, 3);
  EXPECT_EQ(host.form1.ShownPercent(), 33);
}

TEST_F(RuntimeTest, StopMarkerRaisesCancelOnceAndMarkerAt100NeverStops) {
  host.form1.stopPercent = 40;
  for (int i = 0; i <= 100; i += 10) ReportProgress(ctx, i, 100, 1, 1);
  EXPECT_TRUE(host.form2.CancelRequested);
  EXPECT_EQ(host.form1.stopHandlerCalls, 1);  // later calls see the request

  // A fresh host is needed because the first one already holds a cancel request.
  HeadlessHost other;
  other.form1.Running = true;
  other.form1.stopPercent = 100;
  // 99 of 100 shows 99 %: below the marker. 100 of 101 shows 100 % before the end.
  ReportProgress(other.Context(), 0, 101, 1, 1);
  ReportProgress(other.Context(), 100, 101, 1, 1);
  // Reaching the marker does call the handler, but at 100 it raises no request.
  EXPECT_EQ(other.form1.stopHandlerCalls, 1);
  EXPECT_FALSE(other.form2.CancelRequested);
}

TEST_F(RuntimeTest, DecliningTheStopClearsTheRequestAndResetsTheMarker) {
  host.confirmStop = false;
  host.form1.stopPercent = 50;
  ReportProgress(ctx, 0, 100, 1, 1);
  // The jump from 0 to 60 shows that the marker need not be hit exactly.
  ReportProgress(ctx, 60, 100, 1, 1);
  EXPECT_FALSE(host.form2.CancelRequested);
  EXPECT_EQ(host.form1.stopPercent, 100);
  EXPECT_TRUE(host.form1.displayRunning);
}

TEST_F(RuntimeTest, ConfirmedStopEndsTheDisplay) {
  host.form1.stopPercent = 50;
  ReportProgress(ctx, 0, 100, 1, 1);
  ReportProgress(ctx, 60, 100, 1, 1);
  EXPECT_TRUE(host.form2.CancelRequested);
  // At 60 of 100 the pass is unfinished, so it is the stop that closes the display.
  EXPECT_FALSE(host.form1.displayRunning);
}

TEST_F(RuntimeTest, CancelRaisedAtAChosenPoll) {
  host.application.cancelAtPoll = 3;
  int polled = 0;
  // The bound ends the loop if no cancel comes. The break skips the increment, so a cancel at the
  // third poll leaves 2.
  for (; polled < 10; ++polled) {
    ctx.ProcessMessages();
    if (ctx.CancelRequested()) break;
  }
  EXPECT_EQ(polled, 2);
}

TEST_F(RuntimeTest, FinishingWithBothOptionsOffCopiesExactly) {
  Bitmap src(7, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) src.canvas().SetPixel(x, y, RGB(x * 30, y * 40, 200 - x * y));
  Bitmap dst;
  ApplyFinishing(ctx, src, dst);
  EXPECT_TRUE(dst.SamePixels(src));
}

TEST_F(RuntimeTest, TextureOfLevel128KeepsColoursAndStrengthsScaleAsDocumented) {
  host.form4.texture = true;
  struct Case {
    int combo;
    int level;
    int in;
    int out;
  };
  // Combo 0 adds 64 - level / 2, combo 1 adds 128 - level and combo 2 adds 256 - 2 * level.
  // Results are held to 0..255, so 0 + 256 gives 255 and 200 - 254 gives 0.
  const Case cases[] = {
      {0, 128, 77, 77},   {1, 128, 77, 77},  {2, 128, 77, 77},   // neutral texture
      {2, 0, 0, 255},     {2, 255, 200, 0},                      // +256, -254
      {0, 0, 100, 164},   {1, 0, 100, 228},  {0, 255, 100, 37},  // 64 - 5*255/10 = -63
  };
  for (const Case& c : cases) {
    host.form4.textureStrength = c.combo;
    host.form1.image4 = Uniform(256, 256, RGB(c.level, c.level, c.level));
    Bitmap pic = Uniform(4, 3, RGB(c.in, c.in, c.in));
    ApplyFinishing(ctx, pic, pic);
    // Byte 3 of row 1 is the blue of pixel (1, 1), the first one the texture changes.
    EXPECT_EQ(pic.ScanLine(1)[3], c.out) << "combo " << c.combo << " level " << c.level << " in " << c.in;
    EXPECT_EQ(pic.ScanLine(0)[3], c.in) << "row 0 keeps its colour";
    EXPECT_EQ(pic.ScanLine(2)[0], c.in) << "column 0 keeps its colour";
  }
}

TEST_F(RuntimeTest, TextureTileWrapsAtWidthMinusOne) {
  host.form4.texture = true;
  host.form4.textureStrength = 1;
  Bitmap tile = Uniform(4, 4, RGB(128, 128, 128));
  tile.canvas().SetPixel(0, 1, RGB(0, 0, 0));  // sampled at x = 3 (3 mod 3 = 0) and y = 1
  // With a wrap at 4, x = 3 would read this white and come out as 50 - 127, held at 0, instead of
  // 178.
  tile.canvas().SetPixel(3, 1, RGB(255, 255, 255));  // the last column is never sampled
  host.form1.image4 = tile;
  Bitmap pic = Uniform(5, 3, RGB(50, 50, 50));
  ApplyFinishing(ctx, pic, pic);
  EXPECT_EQ(pic.ScanLine(1)[3 * 3], 50 + 128);
  EXPECT_EQ(pic.ScanLine(1)[2 * 3], 50);
}

TEST_F(RuntimeTest, CopyImageListCellTakesTheCellRectangle) {
  Bitmap sheet(400, 400);
  sheet.canvas().SetPixel(200, 200, RGB(1, 2, 3));
  sheet.canvas().SetPixel(299, 399, RGB(4, 5, 6));
  sheet.canvas().SetPixel(300, 200, RGB(7, 8, 9));
  Bitmap cell(100, 200);
  // Cell (2, 1) of 100 x 200 covers x 200..299 and y 200..399, so the pixel at x = 300 belongs to
  // the next column.
  CopyImageListCell(sheet, cell, 100, 200, 2, 1);
  EXPECT_EQ(cell.canvas().Pixel(0, 0), RGB(1, 2, 3));
  EXPECT_EQ(cell.canvas().Pixel(99, 199), RGB(4, 5, 6));
  EXPECT_EQ(cell.Width(), 100);
}

TEST(PaintTexturesTest, TablesHoldLevelsByColumnAndTheMean) {
  HeadlessHost host;
  Bitmap tex = Uniform(1024, 768, RGB(10, 10, 10));
  tex.canvas().SetPixel(5, 7, RGB(200, 200, 200));
  host.form1.watercolorTexture = tex;
  host.form1.impastoTexture = Uniform(1024, 768, RGB(99, 99, 99));
  LoadPaintTextures(host.Context());
  EXPECT_EQ(WatercolorTextureTable.At(5, 7), 200);
  EXPECT_EQ(WatercolorTextureTable.At(6, 7), 10);
  // Each column takes 769 entries, one more than the picture's rows, so column x starts at x *
  // 769.
  EXPECT_EQ(WatercolorTextureTable.entries[1024 * 769 + 0], 0);  // column 1,024 stays 0
  EXPECT_EQ(WatercolorTextureTable.Mean(), 10);                  // (786,431 * 10 + 200) div 786,432
  // 788,224 is 1024 * 769 + 768, the last row of the extra column, where the mean is kept.
  EXPECT_EQ(WatercolorTextureTable.entries[788224], WatercolorTextureTable.Mean());
  EXPECT_EQ(ImpastoTextureTable.Mean(), 99);
  EXPECT_EQ(host.application.polls, 768 * 2 + 2);
}
