#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx/colour.h"

namespace limnara {
namespace {

struct Hls {
  int h, l, s;
  bool operator==(const Hls&) const = default;
};

Hls ToHls(TColor c) {
  Hls r{};
  ColorRGBToHLS(c, r.h, r.l, r.s);
  return r;
}

std::ostream& operator<<(std::ostream& o, const Hls& v) { return o << v.h << "/" << v.l << "/" << v.s; }

TEST(Hls, HandWorkedConversions) {
  struct Case {
    int r, g, b;
    Hls expected;
  };
  // L = Trunc(((mx + mn) * 240 + 255) / 510); greys have S = 0 and H = 160.
  const Case cases[] = {
      {0, 0, 0, {160, 0, 0}},
      {255, 255, 255, {160, 240, 0}},  // (510 * 240 + 255) / 510 = 240.5
      {128, 128, 128, {160, 120, 0}},  // 61695 / 510 = 120.97
      {255, 0, 0, {0, 120, 240}},      // S = (255 * 240 + 127.5) / 255 = 240.5; cg = cb = 40
      {0, 255, 0, {80, 120, 240}},
      {0, 0, 255, {160, 120, 240}},
      // mx 200, mn 50: L = 60255 / 510 = 118.1; S = (150 * 240 + 125) / 250 = 144.5;
      // cg = (100 * 40 + 75) / 150 = 27.2, cb = (150 * 40 + 75) / 150 = 40.5; H = 40 - 27.
      {200, 100, 50, {13, 118, 144}},
      // Above L = 120 the saturation is measured against 510 - mx - mn = 105:
      // L = 97455 / 510 = 191.1; S = (105 * 240 + 52.5) / 105 = 240.5; cg = 2252.5 / 105 = 21.5.
      {255, 200, 150, {19, 191, 240}},
      // Blue largest, red smallest: H = 160 + cg - cr with cg = (50 * 40 + 50) / 100 = 20.5 -> 20,
      // cr = 40; L = (120 * 240 + 255) / 510 = 56.97; S = (100 * 240 + 60) / 120 = 200.5.
      {10, 60, 110, {140, 56, 200}},
  };
  for (const Case& c : cases) EXPECT_EQ(ToHls(RGB(c.r, c.g, c.b)), c.expected) << c.r << "," << c.g << "," << c.b;
}

TEST(Hls, HandWorkedBackConversions) {
  struct Case {
    Hls hls;
    int r, g, b;
  };
  const Case cases[] = {
      {{160, 0, 0}, 0, 0, 0},
      {{160, 240, 0}, 255, 255, 255},
      {{0, 120, 240}, 255, 0, 0},
      {{80, 120, 240}, 0, 255, 0},
      {{160, 120, 240}, 0, 0, 255},
      // m2 = (118 * 384 + 120) / 240 = 189.3, m1 = 46.7; red from hue 93 is m2 -> 189 -> 201.3;
      // green from hue 13: 46.7 + (142.6 * 13 + 20) / 40 = 93.5 -> 94 -> 100.4; blue m1 -> 47 -> 50.4.
      {{13, 118, 144}, 201, 100, 50},
      // Luminances above 240 are accepted; each channel stops at 255.
      {{0, 250, 0}, 255, 255, 255},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ColorHLSToRGB(c.hls.h, c.hls.l, c.hls.s), RGB(c.r, c.g, c.b)) << c.hls;
}

// Hue has 40 steps per sixth of the circle and every step truncates, so a saturated colour
// can come back up to 6 levels off in one channel (the largest over all 2^24 colours); most
// stay within 3.
TEST(Hls, RoundTripStaysClose) {
  int within3 = 0, exact = 0, total = 0;
  for (int r = 0; r <= 255; r += 15)
    for (int g = 0; g <= 255; g += 15)
      for (int b = 0; b <= 255; b += 15) {
        const Hls v = ToHls(RGB(r, g, b));
        ASSERT_GE(v.h, 0);
        ASSERT_LE(v.h, 240);
        ASSERT_GE(v.l, 0);
        ASSERT_LE(v.l, 240);
        ASSERT_GE(v.s, 0);
        ASSERT_LE(v.s, 240);
        const TColor back = ColorHLSToRGB(v.h, v.l, v.s);
        const int d = std::max({std::abs(GetRValue(back) - r), std::abs(GetGValue(back) - g),
                                std::abs(GetBValue(back) - b)});
        EXPECT_LE(d, 6) << r << "," << g << "," << b << " -> " << v;
        within3 += d <= 3;
        exact += d == 0;
        ++total;
      }
  EXPECT_GE(within3, total * 95 / 100);
  EXPECT_GT(exact, 0);
}

// Greys move by at most 1 (multiples of 17 not at all); the six full primaries and secondaries
// are exact.
TEST(Hls, GreysAndPrimariesComeBackExactly) {
  for (int v = 0; v <= 255; ++v) {
    const Hls h = ToHls(RGB(v, v, v));
    const TColor back = ColorHLSToRGB(h.h, h.l, h.s);
    EXPECT_EQ(GetRValue(back), GetGValue(back));
    EXPECT_EQ(GetGValue(back), GetBValue(back));
    EXPECT_LE(std::abs(GetRValue(back) - v), v % 17 == 0 ? 0 : 1) << v;
  }
  for (TColor c : {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0), RGB(0, 255, 255),
                   RGB(255, 0, 255)}) {
    const Hls h = ToHls(c);
    EXPECT_EQ(ColorHLSToRGB(h.h, h.l, h.s), c) << h;
  }
}

}  // namespace
}  // namespace limnara
