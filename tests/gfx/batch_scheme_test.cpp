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

}  // namespace
}  // namespace limnara
