#include "painting/brush_mark.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_pictures.h"

using namespace limnara;

namespace {

// A picture and a painting to weigh marks on: the painting is the picture with its bytes
// moved a little over the left half (marks there often pay) and a pale ground on the right.
struct Pictures {
  Bitmap src = test::PhotoCrop(40, 60, 97, 71);
  Bitmap dst = Bitmap(97, 71);
  std::vector<const std::uint8_t*> srcRows;
  std::vector<std::uint8_t*> dstRows;

  Pictures() {
    const Bitmap noise = test::Noise(dst.Width(), dst.Height(), 7);
    for (int y = 0; y < dst.Height(); ++y) {
      const std::uint8_t* s = src.ScanLine(y);
      const std::uint8_t* n = noise.ScanLine(y);
      std::uint8_t* d = dst.ScanLine(y);
      for (int x = 0; x < dst.Width() * 3; ++x)
        d[x] = x < dst.Width() * 3 / 2 ? static_cast<std::uint8_t>(std::clamp(s[x] + n[x] % 61 - 30, 0, 255))
                                       : static_cast<std::uint8_t>(235 + n[x] % 20);
      srcRows.push_back(s);
      dstRows.push_back(d);
    }
  }
};

// Brushes whose rows have one long run, many short runs with gaps, or none at all, of odd and
// even sides; levels on both sides of the mark's threshold.
Bitmap OvalBrush(int side) {
  Bitmap b = test::Uniform(side, side, clWhite);
  b.canvas().Brush.Color = RGB(40, 40, 40);
  b.canvas().Pen.Color = RGB(120, 120, 120);
  b.canvas().Ellipse(1, side / 4, side - 1, side - side / 4);
  return b;
}
Bitmap BristleBrush(int side, unsigned seed) {
  Bitmap b = test::Noise(side, side, seed);
  for (int y = 0; y < side; ++y) {
    std::uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < side; ++x)
      if (y % 5 == 2 || (x + y) % 3 == 0) row[x * 3 + 2] = static_cast<std::uint8_t>(250 + (x + y) % 6);
  }
  return b;
}

TEST(BrushMark, RowsAndRunsGiveTheSameOutcomeEverywhere) {
  Pictures p;
  struct Case {
    std::string name;
    Bitmap brush;
  };
  const std::vector<Case> cases = {{"oval 31", OvalBrush(31)},   {"oval 20", OvalBrush(20)},
                                   {"bristles 17", BristleBrush(17, 3)}, {"bristles 40", BristleBrush(40, 11)},
                                   {"bristles 6", BristleBrush(6, 5)},   {"one pixel", test::UniformGrey(1, 1, 10)},
                                   {"two pixels", test::UniformGrey(2, 2, 200)}};
  for (const Case& c : cases) {
    const Mark mark = CollectMark(c.brush, p.src.Stride());
    for (const int precision : {190, 255, 120}) {
      const MarkScores scores(p.srcRows, p.dstRows, p.src.Width(), p.src.Height(), precision);
      int painted = 0, refused = 0;
      for (const bool firstLevel : {false, true})
        for (int y = 0; y < p.src.Height(); ++y)
          for (int x = 0; x < p.src.Width(); ++x) {
            const MarkOutcome rows = scores.Score(mark, x, y, firstLevel);
            const MarkOutcome runs = scores.ScoreByRuns(mark, x, y, firstLevel);
            ASSERT_EQ(rows.paint, runs.paint) << c.name << " at " << x << "," << y << " precision " << precision;
            ASSERT_EQ(rows.mR, runs.mR) << c.name << " at " << x << "," << y;
            ASSERT_EQ(rows.mG, runs.mG) << c.name << " at " << x << "," << y;
            ASSERT_EQ(rows.mB, runs.mB) << c.name << " at " << x << "," << y;
            (runs.paint ? painted : refused)++;
          }
      // Both answers come up, so agreeing says something.
      if (mark.pixels > 1) {
        EXPECT_GT(painted, 0) << c.name << " precision " << precision;
        EXPECT_GT(refused, 0) << c.name << " precision " << precision;
      }
    }
  }
}

}  // namespace
