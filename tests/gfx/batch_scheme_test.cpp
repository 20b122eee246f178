#include "gfx/batch_scheme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "gfx/random.h"
#include "gfx/thread_pool.h"

namespace limnara {
namespace {

// The point asked for ahead must be the one the loop's own draws give later, and asking must
// leave the shared generator alone.
TEST(BatchScheme, PointDrawnAheadIsTheOneTheLaterDrawsGive) {
  for (const int ahead : {0, 1, 16, 36}) {
    RandSeed = 20261218u + static_cast<std::uint32_t>(ahead);
    const std::uint32_t before = RandSeed;
    const DrawnPoint p = PointDrawnFrom(RandomDrawsAhead(static_cast<std::uint64_t>(ahead))(RandSeed), 4000, 3000);
    EXPECT_EQ(RandSeed, before);
    SkipRandomDraws(static_cast<std::uint64_t>(ahead));
    const int x = Random(4000);
    EXPECT_EQ(p.x, x) << ahead;
    EXPECT_EQ(p.y, Random(3000)) << ahead;
  }
}

// Trials of two and three draws: a cut before a trial puts the generator where the serial loop
// draws it, and a trial taken leaves it where the serial loop's trial would.
TEST(BatchScheme, DrawnSeedsPutTheGeneratorBackWhereTheSerialLoopStood) {
  RandSeed = 7u;
  std::vector<std::uint32_t> serial{RandSeed};
  for (const int draws : {2, 3, 2}) {
    for (int d = 0; d < draws; ++d) Random(100);
    serial.push_back(RandSeed);
  }
  RandSeed = 7u;
  DrawnSeeds seeds;
  seeds.Begin();
  for (const int draws : {2, 3, 2}) {
    for (int d = 0; d < draws; ++d) Random(100);
    seeds.Drawn();
  }
  ASSERT_EQ(seeds.Count(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(seeds.Before(i), serial[i]);
    EXPECT_EQ(seeds.After(i), serial[i + 1]);
  }
  seeds.CutBefore(1);
  EXPECT_EQ(RandSeed, serial[1]);
  seeds.Begin();
  EXPECT_EQ(seeds.Count(), 0u);
  EXPECT_EQ(seeds.Before(0), serial[1]);
}

// The bands handed out cover the rows the strokes reach in whole bands counted from row 0, once
// each, the last cut at the picture's foot; rows no stroke reaches are not handed out.
TEST(BatchScheme, LayInBandsCoversTheReachedBandsOnce) {
  SetThreadCount(4);
  struct Case {
    int top, bottom, height, bandRows, firstRow, endRow;
  };
  for (const Case& c : {Case{0, 99, 100, 32, 0, 100}, Case{13, 40, 100, 8, 8, 48}, Case{95, 99, 100, 8, 88, 100},
                        Case{17, 17, 30, 8, 16, 24}}) {
    std::mutex m;
    std::vector<std::pair<int, int>> ranges;
    LayInBands(c.top, c.bottom, c.height, c.bandRows, [&](int lo, int hi) {
      const std::lock_guard<std::mutex> lock(m);
      ranges.emplace_back(lo, hi);
    });
    std::sort(ranges.begin(), ranges.end());
    int next = c.firstRow;
    for (const auto& [lo, hi] : ranges) {
      EXPECT_EQ(lo, next);
      EXPECT_EQ(lo % c.bandRows, 0);
      EXPECT_LT(lo, hi);
      next = hi;
    }
    EXPECT_EQ(next, c.endRow) << c.top << ".." << c.bottom;
  }
  int calls = 0;
  LayInBands(5, 4, 100, 8, [&](int, int) { ++calls; });
  EXPECT_EQ(calls, 0);
  SetThreadCount(0);
}

TEST(BatchScheme, WorkAloneBelowTheAreaOnly) {
  EXPECT_TRUE(WorkAlone(511, 1024, kStrokeRoundsSideBySide));
  EXPECT_FALSE(WorkAlone(512, 1024, kStrokeRoundsSideBySide));
  EXPECT_TRUE(WorkAlone(1023, 1024, kStampBatchesSideBySide));
  EXPECT_FALSE(WorkAlone(1024, 1024, kStampBatchesSideBySide));
  // The product of a large picture's sides passes 2^31.
  EXPECT_FALSE(WorkAlone(50000, 50000, kStampBatchesSideBySide));
  EXPECT_TRUE(WorkAlone(0, 50000, kStrokeRoundsSideBySide));
}

}  // namespace
}  // namespace limnara
