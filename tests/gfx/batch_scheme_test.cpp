#include "gfx/batch_scheme.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "gfx/random.h"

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
