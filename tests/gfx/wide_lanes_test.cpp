// The process-wide choice of lanes, and the canvas's polygon fill in its plain kind beside the
// widest this processor runs.
#include "gfx/wide_lanes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/canvas.h"

using namespace limnara;

namespace {

TEST(WideLanes, ATestNarrowsTheKindsAndPutsThemBackButNeverWidensPastTheProcessor) {
  const LaneKind machine = MachineLanes();
  ASSERT_EQ(WidestLanes(), machine);
  {
    const WidestLanesFor plain(LaneKind::Plain);
    EXPECT_EQ(WidestLanes(), LaneKind::Plain);
    EXPECT_EQ(HandWrittenLanes(), machine == LaneKind::Plain);
    {
      const WidestLanesFor widest(LaneKind::Avx512);
      EXPECT_EQ(WidestLanes(), machine);
    }
    EXPECT_EQ(WidestLanes(), LaneKind::Plain);
  }
  EXPECT_EQ(WidestLanes(), machine);
  EXPECT_TRUE(HandWrittenLanes());
}

// Polygons of every shape over a picture's edges: convex and crossing, with horizontal edges
// and corners far outside, filled in both kinds.
TEST(WideLanes, PolygonFillsGiveThePlainKindsBytes) {
  if (MachineLanes() == LaneKind::Plain) GTEST_SKIP() << "this processor runs the plain kind only";
  const auto draw = [](LaneKind kind) {
    const WidestLanesFor lanes(kind);
    std::mt19937 gen(3);
    std::uniform_int_distribution<int> coordinate(-40, 160), corners(3, 9), channel(0, 255);
    Bitmap bmp(121, 97);
    Canvas& canvas = bmp.canvas();
    for (int shape = 0; shape < 200; ++shape) {
      std::vector<TPoint> points(static_cast<std::size_t>(corners(gen)));
      for (TPoint& p : points) p = {coordinate(gen), coordinate(gen)};
      if (shape % 5 == 0) points[1].y = points[0].y;
      canvas.Brush.Color = RGB(channel(gen), channel(gen), channel(gen));
      canvas.Pen.Color = RGB(channel(gen), channel(gen), channel(gen));
      canvas.Polygon(points);
    }
    return bmp;
  };
  EXPECT_TRUE(draw(MachineLanes()).SamePixels(draw(LaneKind::Plain)));
}

}  // namespace
