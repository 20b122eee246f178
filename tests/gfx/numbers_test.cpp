/*
 * Checks the rounding and scaling helpers and the random number generator, largely against results
 * worked out by hand. The number tests run tables that stress halves, negative values and products
 * past 32 bits. The random tests share the global RandSeed: each sets it before drawing, since a
 * draw moves it on and results would otherwise depend on the order of the tests.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "gfx/numeric.h"
#include "gfx/random.h"

namespace limnara {
namespace {

TEST(Numbers, RoundHalvesToEvenTruncAndFloor) {
  struct Case {
    double x;
    int round, trunc, floor;
  };
  // Round sends 2.5 to 2 but 3.5 to 4. Trunc and Floor part ways below zero: -0.5 gives 0 and -1.
  const Case cases[] = {
      {2.5, 2, 2, 2},    {3.5, 4, 3, 3},    {-2.5, -2, -2, -3}, {-3.5, -4, -3, -4}, {0.5, 0, 0, 0},
      {-0.5, 0, 0, -1},  {2.7, 3, 2, 2},    {-2.7, -3, -2, -3}, {2.49, 2, 2, 2},    {1e9 + 0.5, 1000000000, 1000000000, 1000000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Round(c.x), c.round) << c.x;
    EXPECT_EQ(Trunc(c.x), c.trunc) << c.x;
    EXPECT_EQ(Floor(c.x), c.floor) << c.x;
  }
  EXPECT_EQ(Ceil(-2.5), -2);
  EXPECT_EQ(Round64(5e9 + 0.5), 5000000000LL);
}

TEST(Numbers, MulDivRoundsHalvesAwayFromZero) {
  struct Case {
    int a, b, c, result;
  };
  // A zero divisor gives -1 even when the product is zero too.
  const Case cases[] = {
      {7, 3, 2, 11},        // 10.5
      {-7, 3, 2, -11},      // -10.5
      {7, -3, 2, -11},      {7, 3, -2, -11},   {-7, -3, -2, -11}, {-7, -3, 2, 11},
      {10, 1, 4, 3},        // 2.5
      {9, 1, 4, 2},         // 2.25
      {11, 1, 4, 3},        // 2.75
      {5, 0, 7, 0},         {5, 3, 0, -1},     {0, 0, 0, -1},
      {100000, 100000, 100000, 100000},  // the product passes 2^31
      {INT_MAX, 2, 2, INT_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Numbers, PowerOfZeroIsZero) {
  // std::pow would give 1 here and infinity on the next line.
  EXPECT_EQ(Power(0.0f, 0.0f), 0.0f);
  EXPECT_EQ(Power(0.0f, -1.0f), 0.0f);
  EXPECT_EQ(Power(2.0f, 10.0f), 1024.0f);
  EXPECT_EQ(ClampByte(-3), 0);
  EXPECT_EQ(ClampByte(300), 255);
  EXPECT_EQ(ClampInt(5, 6, 9), 6);
}

TEST(Random, StatesFollowTheLinearCongruence) {
  RandSeed = 1969;
  // Worked out by hand: 1969 * 134775813 + 1 = 265373575798 = 61 * 2^32 + 3380570742.
  EXPECT_EQ(AdvanceRandSeed(), 3380570742u);
  EXPECT_EQ(AdvanceRandSeed(), 2786192463u);

  RandSeed = 1969;
  // Keeps the expected state in 64 bits: a 32-bit state times the 28-bit multiplier stays below
  // 2^60, so the remainder is taken from the exact product.
  std::uint64_t state = 1969;
  for (int i = 0; i < 1000; ++i) {
    state = (state * 134775813ull + 1ull) % 4294967296ull;
    const int n = 1 + i * 37;
    // The state is scaled down to the range, not reduced modulo n, so the result runs from 0 to n
    // - 1.
    const int expected = static_cast<int>((static_cast<std::uint64_t>(n) * state) / 4294967296ull);
    ASSERT_EQ(Random(n), expected) << "draw " << i;
    ASSERT_EQ(RandSeed, state);
  }
}

TEST(Random, FirstDrawsFromSeed1969) {
  RandSeed = 1969;
  // 100 * 3380570742 / 2^32 = 78.7..., 100 * 2786192463 / 2^32 = 64.8...
  EXPECT_EQ(Random(100), 78);
  EXPECT_EQ(Random(100), 64);
}

TEST(Random, ZeroAndOneGiveZeroAndStillAdvance) {
  RandSeed = 1969;
  // A range with a single answer still uses up a draw, so later draws do not depend on it.
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(RandSeed, 3380570742u);
  EXPECT_EQ(Random(1), 0);
  EXPECT_EQ(RandSeed, 2786192463u);
}

TEST(Random, RealsLieInZeroToOne) {
  RandSeed = 1969;
  EXPECT_DOUBLE_EQ(RandomReal(), 3380570742.0 / 4294967296.0);
  double low = 1, high = 0;
  for (int i = 0; i < 10000; ++i) {
    const double r = RandomReal();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    low = std::min(low, r);
    high = std::max(high, r);
  }
  EXPECT_LT(low, 0.01);
  EXPECT_GT(high, 0.99);
  // 1298181734 * 134775813 + 1 leaves the largest state, which still gives a number below 1.
  RandSeed = 1298181734u;
  EXPECT_LT(RandomReal(), 1.0);
  EXPECT_EQ(RandSeed, 0xFFFFFFFFu);
}

TEST(Random, SeededDrawsRepeat) {
  auto draw = [] {
    RandSeed = 42;
    std::vector<int> v;
    for (int i = 0; i < 50; ++i) v.push_back(Random(1000));
    return v;
  };
  EXPECT_EQ(draw(), draw());
}

}  // namespace
}  // namespace limnara
