// The canvas's pixel rules, checked as pictures on tiny bitmaps.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/thread_pool.h"

namespace limnara {
namespace {

constexpr TColor kRed = RGB(255, 0, 0);
constexpr TColor kGreen = RGB(0, 255, 0);
constexpr TColor kBlue = RGB(0, 0, 255);

using Grid = std::vector<std::string>;

// One letter per pixel: '#' black, 'r' red, 'g' green, 'b' blue, '.' white, '?' anything else.
Grid Picture(const Bitmap& bmp) {
  // A colour without an entry comes out as '?', which no expected grid below contains, so a
  // slightly wrong shade fails just like a misplaced pixel.
  static const std::map<TColor, char> letters = {
      {clBlack, '#'}, {kRed, 'r'}, {kGreen, 'g'}, {kBlue, 'b'}, {clWhite, '.'}};
  Grid grid;
  for (int y = 0; y < bmp.Height(); ++y) {
    std::string row;
    for (int x = 0; x < bmp.Width(); ++x) {
      const auto it = letters.find(bmp.canvas().Pixel(x, y));
      row += it == letters.end() ? '?' : it->second;
    }
    grid.push_back(row);
  }
  return grid;
}

// A picture from letters, the inverse of Picture.
Bitmap FromGrid(const Grid& grid, PixelFormat format = PixelFormat::pf24bit) {
  // A letter with no entry, '?' included, makes at() throw, so a typing slip in a grid ends the
  // test instead of drawing some default colour.
  static const std::map<char, TColor> colours = {
      {'#', clBlack}, {'r', kRed}, {'g', kGreen}, {'b', kBlue}, {'.', clWhite}};
  // The size comes from the first row and the number of rows, so a grid needs at least one row and
  // the later rows must be as long as the first.
  Bitmap bmp(static_cast<int>(grid[0].size()), static_cast<int>(grid.size()), format);
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) bmp.canvas().SetPixel(x, y, colours.at(grid[y][x]));
  return bmp;
}

TEST(CanvasFillRect, CoversLeftToRightMinusOneAndClips) {
  struct Case {
    TRect r;
    Grid expected;
  };
  // Left and top are included, right and bottom are not: {1, 1, 4, 3} paints columns 1 to 3 of
  // rows 1 and 2. The '.' around the fill is the white a new bitmap starts with.
  const Case cases[] = {
      {{1, 1, 4, 3}, {"......", ".rrr..", ".rrr..", "......"}},
      {{-2, -1, 2, 2}, {"rr....", "rr....", "......", "......"}},
      {{4, 2, 10, 10}, {"......", "......", "....rr", "....rr"}},
      {{2, 0, 3, 4}, {"..r...", "..r...", "..r...", "..r..."}},
      {{3, 1, 3, 3}, {"......", "......", "......", "......"}},  // no width
      {{4, 1, 1, 3}, {"......", "......", "......", "......"}},  // right before left
      {{-9, -9, -1, -1}, {"......", "......", "......", "......"}},
  };
  for (const Case& c : cases) {
    Bitmap b(6, 4);
    b.canvas().Brush.Color = kRed;
    b.canvas().FillRect(c.r);
    EXPECT_EQ(Picture(b), c.expected) << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
  }
  Bitmap b(3, 3);
  b.canvas().Brush = {kRed, BrushStyle::bsClear};
  b.canvas().FillRect({0, 0, 3, 3});
  EXPECT_EQ(Picture(b), (Grid{"...", "...", "..."}));
}

TEST(CanvasLineTo, LeavesOutTheEndPointAndMovesThePen) {
  struct Case {
    const char* name;
    TPoint from, to;
    PenStyle style;
    Grid expected;
  };
  // Direction matters because the end pixel is missing: 0 to 4 paints columns 0 to 3, while 4 to 0
  // paints columns 4 to 1. Sloping lines round to the nearest pixel: Shallow has y = 2x / 5,
  // giving 0, 0.4, 0.8, 1.2, 1.6 and so rows 0, 0, 1, 1, 2. In Steep the exact half at y = 2 (x =
  // 0.5) goes to column 1.
  const Case cases[] = {
      {"Horizontal", {0, 1}, {4, 1}, PenStyle::psSolid, {"......", "####..", "......", "......", "......"}},
      {"Backwards", {4, 1}, {0, 1}, PenStyle::psSolid, {"......", ".####.", "......", "......", "......"}},
      {"Vertical", {2, 0}, {2, 3}, PenStyle::psSolid, {"..#...", "..#...", "..#...", "......", "......"}},
      {"Diagonal", {0, 0}, {3, 3}, PenStyle::psSolid, {"#.....", ".#....", "..#...", "......", "......"}},
      {"Steep", {0, 0}, {1, 4}, PenStyle::psSolid, {"#.....", "#.....", ".#....", ".#....", "......"}},
      {"Shallow", {0, 0}, {5, 2}, PenStyle::psSolid, {"##....", "..##..", "....#.", "......", "......"}},
      {"ZeroLength", {3, 3}, {3, 3}, PenStyle::psSolid, {"......", "......", "......", "......", "......"}},
      {"ClippedBothEnds", {-3, 2}, {9, 2}, PenStyle::psSolid, {"......", "......", "######", "......", "......"}},
      {"Dotted", {0, 4}, {6, 4}, PenStyle::psDot, {"......", "......", "......", "......", "#.#.#."}},
      {"Clear", {0, 0}, {5, 0}, PenStyle::psClear, {"......", "......", "......", "......", "......"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap b(6, 5);
    Canvas& cv = b.canvas();
    cv.Pen.Style = c.style;
    cv.MoveTo(c.from.x, c.from.y);
    cv.LineTo(c.to.x, c.to.y);
    EXPECT_EQ(Picture(b), c.expected);
    // The position moves to the full, unclipped end even when nothing was painted there:
    // ClippedBothEnds stops at (9, 2), outside the 6 x 5 bitmap, and Clear at (5, 0).
    EXPECT_EQ(cv.PenPos, c.to);
  }
}

TEST(CanvasRectangle, PenOnTheBorderBrushInside) {
  struct Case {
    TRect r;
    Grid expected;
  };
  // Right and bottom are exclusive, so {1, 1, 5, 5} has its border on columns and rows 1 and 4 and
  // the brush on 2 and 3. A rectangle one or two pixels thin is all border. The far border of {3,
  // 3, 9, 9} lies at 8, outside the bitmap; clipping must not pull it inwards, so the brush runs
  // up to the edge.
  const Case cases[] = {
      {{1, 1, 5, 5}, {"......", ".####.", ".#rr#.", ".#rr#.", ".####.", "......"}},
      {{0, 0, 3, 2}, {"###...", "###...", "......", "......", "......", "......"}},
      {{2, 2, 3, 3}, {"......", "......", "..#...", "......", "......", "......"}},
      {{1, 0, 2, 3}, {".#....", ".#....", ".#....", "......", "......", "......"}},
      {{4, 4, 1, 1}, {"......", ".###..", ".#r#..", ".###..", "......", "......"}},  // corners swapped
      {{3, 3, 9, 9}, {"......", "......", "......", "...###", "...#rr", "...#rr"}},
  };
  for (const Case& c : cases) {
    Bitmap b(6, 6);
    b.canvas().Brush.Color = kRed;
    // Unlike LineTo, Rectangle must leave the pen position alone.
    b.canvas().PenPos = {5, 0};
    b.canvas().Rectangle(c.r.left, c.r.top, c.r.right, c.r.bottom);
    EXPECT_EQ(Picture(b), c.expected) << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
    EXPECT_EQ(b.canvas().PenPos, (TPoint{5, 0}));
  }
}

TEST(CanvasPolygon, FillsPixelsWhoseCentreLiesInside) {
  struct Case {
    const char* name;
    std::vector<TPoint> points;
    bool pen;
    Grid expected;
  };
  // With a pen the outline runs through the vertices themselves and so reaches one column and one
  // row further than the fill: Square fills 1 to 3, SquareWithPen has its border on 1 and 4. The
  // last vertex is joined back to the first, which draws the left side of both shapes.
  const Case cases[] = {
      // Row y is filled where x + 0.5 < 4 - (y + 0.5): three, two, one, then no pixel.
      {"Triangle", {{0, 0}, {4, 0}, {0, 4}}, false, {"rrr...", "rr....", "r.....", "......", "......"}},
      {"TriangleWithPen", {{0, 0}, {4, 0}, {0, 4}}, true, {"#####.", "#r.#..", "#.#...", "##....", "#....."}},
      {"Square", {{1, 1}, {4, 1}, {4, 4}, {1, 4}}, false, {"......", ".rrr..", ".rrr..", ".rrr..", "......"}},
      {"SquareWithPen", {{1, 1}, {4, 1}, {4, 4}, {1, 4}}, true, {"......", ".####.", ".#rr#.", ".#rr#.", ".####."}},
      {"ClippedSquare", {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}}, false, {"rr....", "rr....", "......", "......", "......"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap b(6, 5);
    b.canvas().Brush.Color = kRed;
    if (!c.pen) b.canvas().Pen.Style = PenStyle::psClear;
    b.canvas().Polygon(c.points);
    EXPECT_EQ(Picture(b), c.expected);
  }
}

// Many edges that start above the picture, end below it, run level or cross one another: a
// pixel is filled where a ray from its centre to the left meets an odd number of edges.
TEST(CanvasPolygon, FillsByTheEvenOddRuleWhereEdgesCross) {
  const std::vector<TPoint> points = {{20, -6}, {26, 12}, {45, 12}, {29, 21}, {36, 38}, {20, 27}, {3, 38},
                                      {11, 21}, {-4, 12}, {14, 12}, {33, 4},  {8, 4},   {27, 24}, {20, 8}};
  Bitmap b(40, 30);
  b.canvas().Brush.Color = kRed;
  b.canvas().Pen.Style = PenStyle::psClear;
  b.canvas().Polygon(points);
  const Grid g = Picture(b);
  const int n = static_cast<int>(points.size());
  int filled = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      // Vertices are whole numbers and centres lie at halves, so no centre is level with a vertex
      // and the comparisons below never meet a tie in y.
      const double sx = x + 0.5, sy = y + 0.5;
      int crossings = 0;
      for (int i = 0; i < n; ++i) {
        const TPoint a = points[i], c = points[(i + 1) % n];
        // Skips an edge with both ends on the same side of the ray's row. Level edges drop out
        // here as well, which keeps the division below from dividing by zero.
        if ((a.y <= sy) == (c.y <= sy)) continue;
        // Adds 1 when the edge crosses the row at or left of the centre. For row 0 the edge from
        // (20, -6) to (26, 12) is at x = 20 + 6.5 * 6 / 18 = 22.17, so it counts for columns 22
        // and up.
        crossings += a.x + (sy - a.y) * (c.x - a.x) / static_cast<double>(c.y - a.y) <= sx;
      }
      EXPECT_EQ(g[y][x], crossings % 2 ? 'r' : '.') << x << "," << y;
      filled += crossings % 2;
    }
  // filled counts the expected pixels, so this keeps the test from passing on points that leave
  // next to nothing to fill.
  EXPECT_GT(filled, 200);
}

TEST(CanvasEllipse, FiveByFiveCircle) {
  Bitmap b(7, 7);
  b.canvas().Brush.Color = kRed;
  b.canvas().Ellipse(1, 1, 6, 6);
  EXPECT_EQ(Picture(b), (Grid{".......", "..###..", ".#rrr#.", ".#rrr#.", ".#rrr#.", "..###..", "......."}));
  // Drawn over the first ellipse: with no pen the brush must also cover the pixels that were
  // outline, so no '#' or 'r' may remain.
  b.canvas().Pen.Style = PenStyle::psClear;
  b.canvas().Brush.Color = kBlue;
  b.canvas().Ellipse(TRect{1, 1, 6, 6});
  EXPECT_EQ(Picture(b), (Grid{".......", "..bbb..", ".bbbbb.", ".bbbbb.", ".bbbbb.", "..bbb..", "......."}));
}

TEST(CanvasEllipse, EverySmallShapeIsSymmetricAndInsideItsRectangle) {
  for (int w = 1; w <= 12; ++w)
    for (int h = 1; h <= 12; ++h) {
      SCOPED_TRACE(::testing::Message() << w << " x " << h);
      // Two spare pixels on each side make painting outside the rectangle visible instead of
      // letting the bitmap's edge clip it away.
      Bitmap b(w + 4, h + 4);
      b.canvas().Brush.Color = kRed;
      b.canvas().Ellipse(2, 2, 2 + w, 2 + h);
      const Grid g = Picture(b);
      int painted = 0;
      for (int y = 0; y < h + 4; ++y)
        for (int x = 0; x < w + 4; ++x) {
          const bool inside = x >= 2 && x < 2 + w && y >= 2 && y < 2 + h;
          if (!inside) {
            EXPECT_EQ(g[y][x], '.') << x << "," << y;
          }
        }
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const char c = g[2 + y][2 + x];
          if (c != '.') ++painted;
          // Mirror images across both middle lines of the rectangle.
          EXPECT_EQ(c, g[2 + y][2 + w - 1 - x]) << x << "," << y;
          EXPECT_EQ(c, g[2 + h - 1 - y][2 + x]) << x << "," << y;
        }
      // Even a 1 x 1 ellipse must leave a mark; the mirror checks alone would pass on an empty
      // picture.
      EXPECT_GT(painted, 0);
      // Convex: each row is one run, and runs do not shrink towards the middle row.
      int previous = 0;
      // For odd h the middle row is included, as h = 5 gives rows 0 to 2. The lower half needs no
      // pass of its own because the mirror check has already tied it to the upper one.
      for (int y = 0; y < (h + 1) / 2; ++y) {
        const std::string row = g[2 + y].substr(2, w);
        const auto first = row.find_first_not_of('.'), last = row.find_last_not_of('.');
        // An empty row has no first pixel, and npos must not reach the subtraction or substr, so
        // its run is 0.
        const int run = first == std::string::npos ? 0 : static_cast<int>(last - first + 1);
        if (run > 0) {
          EXPECT_EQ(row.substr(first, run).find('.'), std::string::npos) << y;
        }
        EXPECT_GE(run, previous) << y;
        previous = run;
      }
    }
}

TEST(CanvasBitBlt, ClipsAtEveryEdge) {
  const Bitmap src = FromGrid({"rg", "b#"});
  // The 2 x 2 source slides over the 3 x 3 target from fully outside at -3, through each partial
  // overlap, to fully outside at 4, in both directions.
  for (int ox = -3; ox <= 4; ++ox)
    for (int oy = -3; oy <= 4; ++oy) {
      Bitmap b(3, 3);
      b.canvas().Draw(ox, oy, src);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
          const int sx = x - ox, sy = y - oy;
          const TColor expected = sx >= 0 && sx < 2 && sy >= 0 && sy < 2 ? src.canvas().Pixel(sx, sy) : clWhite;
          ASSERT_EQ(b.canvas().Pixel(x, y), expected) << "offset " << ox << "," << oy << " pixel " << x << "," << y;
        }
    }
}

TEST(CanvasBitBlt, SourceRectangleIsClippedToo) {
  const Bitmap src = FromGrid({"rgb", "b#r", "grb"});
  Bitmap b(3, 3);
  // Starting left of and above the source: the part outside is skipped, the rest moves along.
  b.canvas().BitBlt(0, 0, 3, 3, src, -1, -1);
  EXPECT_EQ(Picture(b), (Grid{"...", ".rg", ".b#"}));
  Bitmap c(3, 3);
  // The 5 x 5 request starts at source (2, 1), where one column and two rows are left, so 'r' and
  // 'b' arrive and the rest stays white.
  c.canvas().BitBlt(0, 0, 5, 5, src, 2, 1);
  EXPECT_EQ(Picture(c), (Grid{"r..", "b..", "..."}));
}

TEST(CanvasBitBlt, OverlappingCopyWithinOnePicture) {
  const Grid original = {"rgb.", "#rgb", "b#rg", "gb#r"};
  Bitmap down = FromGrid(original);
  // Copying rows from the top would read row 1 after row 0 had overwritten it and spread "rgb."
  // downwards; the copy must act as if the source had been read first.
  down.canvas().BitBlt(0, 1, 4, 3, down, 0, 0);
  EXPECT_EQ(Picture(down), (Grid{"rgb.", "rgb.", "#rgb", "b#rg"}));
  Bitmap up = FromGrid(original);
  // The opposite direction, where copying from the bottom row up would do the damage.
  up.canvas().BitBlt(0, 0, 4, 3, up, 0, 1);
  EXPECT_EQ(Picture(up), (Grid{"#rgb", "b#rg", "gb#r", "gb#r"}));
  Bitmap right = FromGrid(original);
  // Here source and target share each row: copied pixel by pixel from the left, "rgb." would
  // become "rrrr" instead of "rrgb".
  right.canvas().BitBlt(1, 0, 3, 4, right, 0, 0);
  EXPECT_EQ(Picture(right), (Grid{"rrgb", "##rg", "bb#r", "ggb#"}));
}

TEST(CanvasBitBlt, BetweenFormatsKeepsTheColours) {
  const Bitmap src = FromGrid({"rg", "b#"}, PixelFormat::pf32bit);
  Bitmap b(2, 2);
  b.canvas().Draw(0, 0, src);
  EXPECT_EQ(Picture(b), (Grid{"rg", "b#"}));
  Bitmap c(2, 2, PixelFormat::pf32bit);
  c.canvas().Draw(0, 0, FromGrid({"gr", "#b"}));
  EXPECT_EQ(Picture(c), (Grid{"gr", "#b"}));
}

TEST(CanvasStretchDraw, TakesTheNearestPixel) {
  const Bitmap src = FromGrid({"rg", "b#"});
  Bitmap big(4, 4);
  big.canvas().StretchDraw({0, 0, 4, 4}, src);
  EXPECT_EQ(Picture(big), (Grid{"rrgg", "rrgg", "bb##", "bb##"}));

  Bitmap small(2, 2);
  // Shrinking picks pixels and does not blend them: columns 0 and 2 of rows 0 and 2 are taken, and
  // the white in the odd rows must leave no trace.
  small.canvas().StretchDraw({0, 0, 2, 2}, FromGrid({"rrgg", "r.g.", "bb##", ".b.#"}));
  EXPECT_EQ(Picture(small), (Grid{"rg", "b#"}));

  Bitmap clipped(3, 3);
  // The scale comes from the full 4 x 4 target, not from its visible part. Visible columns 0 and 1
  // are offsets 2 and 3, so source column 1; rows 1 and 2 are offsets 0 and 1, so source row 0,
  // which gives 'g'.
  clipped.canvas().StretchDraw({-2, 1, 2, 5}, src);
  EXPECT_EQ(Picture(clipped), (Grid{"...", "gg.", "gg."}));

  Bitmap wide(6, 1);
  wide.canvas().StretchDraw({0, 0, 6, 1}, FromGrid({"rgb"}));
  EXPECT_EQ(Picture(wide), (Grid{"rrggbb"}));
}

TEST(CanvasStretchDraw, LargeStretchesAreTheSameOnEveryNumberOfThreads) {
  // Tall enough for the rows to be shared among threads; the target starts below the top,
  // hangs over the left and bottom edges and stops short of the right one.
  Bitmap src(37, 71);
  // Each column has its own red and each row its own green (at most 252 and 210), so a pixel taken
  // from the wrong place shows.
  for (int y = 0; y < src.Height(); ++y)
    for (int x = 0; x < src.Width(); ++x) src.canvas().SetPixel(x, y, RGB(7 * x, 3 * y, (x * y) % 256));
  auto stretched = [&](int threads) {
    // The thread count outlives the call, hence the reset to 0 before the lambda returns.
    SetThreadCount(threads);
    Bitmap out(300, 900);
    out.canvas().StretchDraw({-13, 5, 290, 950}, src);
    SetThreadCount(0);
    return out;
  };
  const Bitmap alone = stretched(1), shared = stretched(8);
  EXPECT_TRUE(alone.SamePixels(shared));
  EXPECT_EQ(alone.canvas().Pixel(0, 4), clWhite);
  // The target is 303 x 945 and column 0 is its offset 13, so 13 * 37 / 303 gives source column 1.
  // In the far corner 302 * 37 / 303 is 36 and 894 * 71 / 945 is 67: the source's last rows fall
  // below the bitmap.
  EXPECT_EQ(alone.canvas().Pixel(0, 5), src.canvas().Pixel(13 * 37 / 303, 0));
  EXPECT_EQ(alone.canvas().Pixel(289, 899), src.canvas().Pixel(302 * 37 / 303, 894 * 71 / 945));
  EXPECT_EQ(alone.canvas().Pixel(290, 899), clWhite);
}

TEST(CanvasStretchDraw, NearlyEqualSizesTakeTheNearestPixel) {
  // Close to 1:1 a row is copied in runs of source columns: shrinking by two columns,
  // enlarging by two, and a source rectangle reaching past the source's left and top edges
  // onto a target hanging over its own left edge.
  Bitmap src(200, 60);
  for (int y = 0; y < src.Height(); ++y)
    for (int x = 0; x < src.Width(); ++x) src.canvas().SetPixel(x, y, RGB(x, 4 * y, (x * y) % 251));
  struct Case {
    TRect dstR, srcR;
  };
  for (const Case& c : {Case{{1, 1, 199, 59}, {0, 0, 200, 60}}, Case{{0, 0, 202, 60}, {0, 0, 200, 60}},
                        Case{{-5, 2, 190, 58}, {-3, -2, 194, 60}}}) {
    Bitmap out(200, 60);
    out.canvas().CopyRect(c.dstR, src, c.srcR);
    const int dw = c.dstR.Width(), dh = c.dstR.Height(), sw = c.srcR.Width(), sh = c.srcR.Height();
    for (int y = 0; y < out.Height(); ++y)
      for (int x = 0; x < out.Width(); ++x) {
        const bool inside = x >= c.dstR.left && x < c.dstR.right && y >= c.dstR.top && y < c.dstR.bottom;
        // Inside the target the offsets are not negative, so the divisions round down. In the
        // third case column 0 takes -3 + 5 * 197 / 195 = 2, while rows 2 and 3 give -2 and -1.
        const int sx = c.srcR.left + (x - c.dstR.left) * sw / dw, sy = c.srcR.top + (y - c.dstR.top) * sh / dh;
        // Target pixels whose source lies outside must be left as they were, white here, and not
        // filled from the nearest edge.
        const bool fromSource = inside && sx >= 0 && sy >= 0 && sx < src.Width() && sy < src.Height();
        ASSERT_EQ(out.canvas().Pixel(x, y), fromSource ? src.canvas().Pixel(sx, sy) : clWhite) << x << "," << y;
      }
  }
}

TEST(CanvasCopyRect, SameSizeIsAPlainCopy) {
  const Bitmap src = FromGrid({"rgb", "b#r", "grb"});
  Bitmap b(4, 4);
  b.canvas().CopyRect({1, 1, 3, 3}, src, {1, 0, 3, 2});
  EXPECT_EQ(Picture(b), (Grid{"....", ".gb.", ".#r.", "...."}));
  Bitmap blit(4, 4);
  blit.canvas().BitBlt(1, 1, 2, 2, src, 1, 0);
  EXPECT_TRUE(b.SamePixels(blit));
  // A different size stretches; the same picture as source is allowed.
  Bitmap self = FromGrid({"rg..", "b#..", "....", "...."});
  // The target covers its own source: going left to right, (1, 0) turns from 'g' to 'r' before (2,
  // 0) needs that 'g', so the result has to match reading the source first.
  self.canvas().CopyRect({0, 0, 4, 4}, self, {0, 0, 2, 2});
  EXPECT_EQ(Picture(self), (Grid{"rrgg", "rrgg", "bb##", "bb##"}));
}

TEST(CanvasFloodFill, SurfaceFillsTheFourConnectedAreaOnly) {
  Bitmap b = FromGrid({
      "rr..r",
      ".r.r.",
      ".rr..",
      "#...r",
  });
  b.canvas().Brush.Color = kGreen;
  b.canvas().FloodFill(0, 0, kRed, FillStyle::fsSurface);
  // The red pixels that touch the area only at a corner stay red.
  EXPECT_EQ(Picture(b), (Grid{"gg..r", ".g.r.", ".gg..", "#...r"}));

  // Starting on a pixel of another colour does nothing.
  b.canvas().FloodFill(2, 0, kRed, FillStyle::fsSurface);
  EXPECT_EQ(Picture(b), (Grid{"gg..r", ".g.r.", ".gg..", "#...r"}));
}

// Winding areas make the scan-line fill come back to rows it has filled: the surface fill in
// another colour (which keeps no visited mask) and the border fill (which does) both give
// the 4-connected area a plain search finds.
TEST(CanvasFloodFill, WindingAreasMatchAPlainSearch) {
  const Grid maze = {
      "rrrrrrrrrr.",
      "r........r.",
      "r.rrrrrr.r.",
      "r.r....r.r.",
      "r.r.rr.r.r.",
      "r.r.r..r.r.",
      "r.r.rrrr.r.",
      "r.r......r.",
      "r.rrrrrrrrr",
      "r..........",
      "rrrrrrrrrrr",
  };
  // The reference answer, kept simple: neighbours are pushed unchecked and sorted out when popped.
  // A filled pixel no longer holds from, so duplicates drop out and the loop ends, provided from
  // and to differ.
  auto plainSearch = [&](int x0, int y0, char from, char to) {
    Grid g = maze;
    std::vector<std::pair<int, int>> todo = {{x0, y0}};
    while (!todo.empty()) {
      auto [x, y] = todo.back();
      todo.pop_back();
      if (y < 0 || y >= static_cast<int>(g.size()) || x < 0 || x >= static_cast<int>(g[y].size()) || g[y][x] != from)
        continue;
      g[y][x] = to;
      todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
    }
    return g;
  };
  // All the red is one area. (5, 5) and (3, 3) are two starting places in the same white corridor,
  // and (10, 0) is in the closed-off strip of eight pixels at the right edge.
  for (const auto& [x, y] : {std::pair{0, 0}, {5, 5}, {10, 0}, {3, 3}}) {
    Bitmap b = FromGrid(maze);
    b.canvas().Brush.Color = kGreen;
    const char from = maze[y][x];
    b.canvas().FloodFill(x, y, from == 'r' ? kRed : clWhite, FillStyle::fsSurface);
    EXPECT_EQ(Picture(b), plainSearch(x, y, from, 'g')) << "surface from " << x << "," << y;
  }
  // Border mode over the white paths, with red as the border: the same area.
  Bitmap b = FromGrid(maze);
  b.canvas().Brush.Color = kGreen;
  b.canvas().FloodFill(1, 1, kRed, FillStyle::fsBorder);
  EXPECT_EQ(Picture(b), plainSearch(1, 1, '.', 'g'));
}

TEST(CanvasFloodFill, EndsWhenTheBrushHasTheAreasColour) {
  const Grid picture = {"rrr", "r.r", "rrr"};
  Bitmap b = FromGrid(picture);
  b.canvas().Brush.Color = kRed;
  // Painted pixels still match the area's colour, so a fill that told finished pixels by colour
  // alone would never stop.
  b.canvas().FloodFill(0, 0, kRed, FillStyle::fsSurface);
  EXPECT_EQ(Picture(b), picture);
  b.canvas().Brush.Color = clBlack;
  b.canvas().FloodFill(0, 0, clBlack, FillStyle::fsBorder);  // every pixel but black is filled
  EXPECT_EQ(Picture(b), (Grid{"###", "###", "###"}));
}

TEST(CanvasFloodFill, BorderModeFillsUpToTheBorderColour) {
  Bitmap b = FromGrid({
      "......",
      ".####.",
      ".#.r#.",
      ".#..#.",
      ".####.",
      "......",
  });
  b.canvas().Brush.Color = kBlue;
  // The start is white, yet the red pixel at (3, 2) is filled too: in this mode black alone stops
  // the fill.
  b.canvas().FloodFill(2, 2, clBlack, FillStyle::fsBorder);
  EXPECT_EQ(Picture(b), (Grid{"......", ".####.", ".#bb#.", ".#bb#.", ".####.", "......"}));
  // On a border pixel, outside the picture or with a clear brush, nothing happens.
  b.canvas().FloodFill(1, 1, clBlack, FillStyle::fsBorder);
  b.canvas().FloodFill(-1, 0, clBlack, FillStyle::fsBorder);
  b.canvas().FloodFill(6, 0, clBlack, FillStyle::fsBorder);
  // (0, 0) lies outside the ring and could be filled, so it is the clear brush that keeps the
  // picture as it is.
  b.canvas().Brush.Style = BrushStyle::bsClear;
  b.canvas().FloodFill(0, 0, clBlack, FillStyle::fsBorder);
  EXPECT_EQ(Picture(b), (Grid{"......", ".####.", ".#bb#.", ".#bb#.", ".####.", "......"}));
}

TEST(CanvasPixel, OutsideReadsAllOnesAndWritesNothing) {
  Bitmap b = FromGrid({"r#", "gb"});
  Canvas& cv = b.canvas();
  EXPECT_EQ(cv.Pixel(0, 0), kRed);
  EXPECT_EQ(cv.Pixel(1, 1), kBlue);
  for (TPoint p : {TPoint{-1, 0}, TPoint{0, -1}, TPoint{2, 0}, TPoint{0, 2}, TPoint{-5, 9}})
    EXPECT_EQ(cv.Pixel(p.x, p.y), 0xFFFFFFFFu) << p.x << "," << p.y;
  cv.SetPixel(2, 0, clWhite);
  cv.SetPixel(-1, 1, clWhite);
  EXPECT_EQ(Picture(b), (Grid{"r#", "gb"}));
  Bitmap empty;
  EXPECT_EQ(empty.canvas().Pixel(0, 0), 0xFFFFFFFFu);
}

TEST(CanvasPixel, ThirtyTwoBitDrawingLeavesAlpha) {
  Bitmap b(2, 1, PixelFormat::pf32bit);
  // Alpha is the fourth byte of a pixel, so bytes 3 and 7 belong to the two pixels here. A value
  // other than 255 shows whether SetPixel rewrites it.
  b.ScanLine(0)[3] = 77;
  b.canvas().SetPixel(0, 0, kRed);
  b.canvas().Brush.Color = kBlue;
  b.canvas().FillRect({1, 0, 2, 1});
  EXPECT_EQ(b.canvas().Pixel(0, 0), kRed);
  EXPECT_EQ(b.ScanLine(0)[3], 77);
  EXPECT_EQ(b.ScanLine(0)[7], 255);
  EXPECT_EQ(b.canvas().Pixel(1, 0), kBlue);
}

}  // namespace
}  // namespace limnara
