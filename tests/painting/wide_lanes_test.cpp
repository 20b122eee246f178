// The routines built in several widths of lanes paint the same bytes in their plain kind as in
// the widest kind this processor runs, each file's routines through the effects that use them.
#include "gfx/wide_lanes.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/emergence.h"
#include "effects/geometry.h"
#include "effects/headless_host.h"
#include "effects/median_histogram.h"
#include "effects/oil_pastel.h"
#include "effects/tone.h"
#include "gfx/random.h"
#include "painting/brush_sim_strokes.h"
#include "painting/raised_strokes.h"
#include "painting/random_brush_strokes.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::PhotoCrop;

namespace limnara {
// The kinds by name in the tests' names and messages.
void PrintTo(LaneKind kind, std::ostream* os) { *os << (kind == LaneKind::Avx2 ? "AVX2" : "x86-64-v4 (AVX-512)"); }
}  // namespace limnara

namespace {

struct LaneCase {
  std::string name;
  int effectIndex;
  std::array<int, 5> sliders;
  std::function<void(EffectContext&, Bitmap& src, Bitmap& dst)> run;
  bool preview = false;
  bool x2Strokes = false;  // the "X 2" box of Painting 10
};

struct Outcome {
  Bitmap picture;
  std::uint32_t seed = 0;
};

Outcome RunIn(LaneKind kind, const LaneCase& c, const Bitmap& photo) {
  const WidestLanesFor lanes(kind);
  EXPECT_EQ(WidestLanes(), kind);
  HeadlessHost host;
  host.form1.Running = true;
  host.form4.visible = c.preview;
  host.form4.EffectIndex = c.effectIndex;
  host.form4.SetSlots(c.sliders);
  host.form4.x2Painting10 = c.x2Strokes;
  Bitmap src = photo, dst;
  RandSeed = 12345;
  c.run(host.Context(), src, dst);
  return {dst, RandSeed};
}

// The parameter: the wide kind to compare with the plain one.
class WideLanesTest : public ::testing::TestWithParam<LaneKind> {
 protected:
  void SetUp() override {
    if (MachineLanes() < GetParam())
      GTEST_SKIP() << "this processor cannot run the " << ::testing::PrintToString(GetParam()) << " kind";
  }
  // withWidest: the file has routines of the 64-byte kind; the others run their AVX2 kind there,
  // which the AVX2 parameter compares already.
  void ExpectPlainBytes(const std::vector<LaneCase>& cases, bool withWidest = false) {
    if (GetParam() == LaneKind::Avx512 && !withWidest) GTEST_SKIP() << "these routines have no 64-byte kind";
    const Bitmap photo = PhotoCrop("ladybird.jpg", 1100, 700, 180, 130);
    for (const LaneCase& c : cases) {
      const Outcome wide = RunIn(GetParam(), c, photo);
      const Outcome plain = RunIn(LaneKind::Plain, c, photo);
      EXPECT_FALSE(wide.picture.Empty()) << c.name;
      EXPECT_TRUE(wide.picture.SamePixels(plain.picture)) << c.name;
      EXPECT_EQ(wide.seed, plain.seed) << c.name;
    }
  }
};

// Emergence and Emergence 2 draw over a copy of the source.
LaneCase OverTheSource(std::string name, int effectIndex, std::array<int, 5> sliders,
                       void (*effect)(EffectContext&, Bitmap&, Bitmap&)) {
  return {std::move(name), effectIndex, sliders, [effect](EffectContext& ctx, Bitmap& src, Bitmap& dst) {
            dst = src;
            effect(ctx, src, dst);
          }};
}

TEST_P(WideLanesTest, Emergence) {
  ExpectPlainBytes({
      // Small trial squares are drawn ahead and measured side by side, large ones one by one.
      OverTheSource("Emergence, small squares", 22, {100, 0, 30, 0, 0}, RandomPolygons),
      OverTheSource("Emergence, large squares", 22, {20, 0, 200, 0, 0}, RandomPolygons),
      OverTheSource("Emergence 2", 25, {100, 80, 30, 25, 130}, ShadedTriangles),
  });
}

TEST_P(WideLanesTest, Rotations) {
  ExpectPlainBytes({
      {"rotations",
       6,
       {35, 5, 30, 140, 0},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) {
         Bitmap turned;
         RotateToBoundingBox(ctx, src, turned, 33);
         dst = Bitmap(1, 1);
         RotateKeepingSize(ctx, turned, dst, -137);
         Bitmap alpha(dst);
         alpha.SetPixelFormat(PixelFormat::pf32bit);
         RotateToBoundingBoxAlpha(alpha, dst, 71);
         dst.SetPixelFormat(PixelFormat::pf24bit);
       }},
  });
}

// The lane pairs written by hand go with the plain kind too.
TEST_P(WideLanesTest, BilinearScaling) {
  ExpectPlainBytes({
      // Shrinking, enlarging at most twice (only the left pixels laid out) and more, one row.
      {"bilinear scalings",
       6,
       {35, 5, 30, 140, 0},
       [](EffectContext&, Bitmap& src, Bitmap& dst) {
         Bitmap wide(401, 95), up(237, 130), down(47, 33, PixelFormat::pf32bit), row(121, 1);
         ResizeBilinear(src, wide);
         ResizeBilinear(src, up);
         ResampleBilinear(wide, down);
         ResampleBilinear(up, row);
         down.SetPixelFormat(PixelFormat::pf24bit);
         dst = Bitmap(401, 230);
         dst.canvas().Draw(0, 0, wide);
         dst.canvas().Draw(0, 100, up);
         dst.canvas().Draw(240, 100, down);
         dst.canvas().Draw(240, 140, row);
       }},
  });
}

TEST_P(WideLanesTest, Tone) {
  ExpectPlainBytes({
      {"contrast",
       6,
       {35, 5, 30, 140, 0},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) {
         Bitmap more(src), less(src);
         EnhanceContrast(ctx, more, 60);
         EnhanceContrast(ctx, less, -40);
         dst = Bitmap(src.Width(), 2 * src.Height());
         dst.canvas().Draw(0, 0, more);
         dst.canvas().Draw(0, src.Height(), less);
       }},
  });
}

// Networks of small windows (3 and 5 across, every rank), the clipped filter's windows of three.
TEST_P(WideLanesTest, MedianNetworks) {
  ExpectPlainBytes(
      {
          {"medians",
           6,
           {35, 5, 30, 140, 0},
           [](EffectContext& ctx, Bitmap& src, Bitmap& dst) {
             Bitmap three, five;
             MedianFilter(ctx, src, three, 3, 1, 1);
             MedianFilter(ctx, three, five, 5, 1, 1);
             const Bitmap four = CreateMedianFiltered(ctx, five, 4);
             dst = CreateMedianFiltered(ctx, four, 3);
           }},
      },
      true);
}

// A painting that takes the five slider values as its arguments.
template <typename Painting>
LaneCase Painted(std::string name, int effectIndex, std::array<int, 5> s, Painting painting, bool preview = false,
                 bool x2Strokes = false) {
  return {std::move(name),
          effectIndex,
          s,
          [painting, s](EffectContext& ctx, Bitmap& src, Bitmap& dst) {
            painting(ctx, src, dst, s[0], s[1], s[2], s[3], s[4]);
          },
          preview,
          x2Strokes};
}

TEST_P(WideLanesTest, BrushSimStrokes) {
  ExpectPlainBytes({
      // A picture smaller than a round's strokes reach: many start over the canvas's edge.
      Painted("Painting 2", 5, {135, 80, 25, 135, 135}, PaintBrushSimStrokes),
      Painted("Painting 2, long strokes, preview", 5, {250, 200, 200, 60, 250}, PaintBrushSimStrokes, true),
  });
}

TEST_P(WideLanesTest, RaisedStrokes) {
  ExpectPlainBytes({
      Painted("Painting 10", 28, {150, 50, 50, 130, 130}, Painting10Strokes),
      Painted("Painting 10, doubled strokes, preview", 28, {20, 120, 10, 200, 60}, Painting10StrokesPreview, true,
              true),
  });
}

// The brush marks' sums and blends, and the map of differing pixels compared 16 at a time by
// hand, which goes with the plain kind too.
TEST_P(WideLanesTest, BrushMarks) {
  ExpectPlainBytes({
      Painted("Painting 7", 15, {10, 200, 50, 30, 190}, RandomBrushStrokes),
      Painted("Painting 7, small marks", 15, {5, 24, 30, 60, 160}, RandomBrushStrokes),
  });
}

// The stamps' sums and errors, and the drawing moved a pixel along its pair rows.
TEST_P(WideLanesTest, OilPastel) {
  const auto intoBlank = [](EffectContext& ctx, Bitmap& src, Bitmap& dst) {
    dst = Bitmap(src.Width(), src.Height());
    OilPastelStrokes(ctx, src, dst);
  };
  ExpectPlainBytes({
      {"oil pastel", 16, {0, 200, 20, 100, 200}, intoBlank},
      {"oil pastel, large stamps, preview", 16, {100, 50, 100, 100, 255}, intoBlank, true},
  });
}

INSTANTIATE_TEST_SUITE_P(Kinds, WideLanesTest, ::testing::Values(LaneKind::Avx2, LaneKind::Avx512),
                         [](const ::testing::TestParamInfo<LaneKind>& info) {
                           return info.param == LaneKind::Avx2 ? std::string("Avx2") : std::string("Avx512");
                         });

}  // namespace
