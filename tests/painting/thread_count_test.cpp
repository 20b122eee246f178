// The effects that spread their work over the thread pool paint the same bytes with one
// thread as with eight.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "effects/cartoon.h"
#include "effects/coloured_shapes.h"
#include "effects/effect_runtime.h"
#include "effects/emergence.h"
#include "effects/geometry.h"
#include "effects/headless_host.h"
#include "effects/linear_halftone.h"
#include "effects/median_histogram.h"
#include "effects/oil_pastel.h"
#include "effects/scattered_pencil_strokes.h"
#include "effects/vintage_photo.h"
#include "effects/vivify.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"
#include "painting/brush_sim_strokes.h"
#include "painting/median_bilateral.h"
#include "painting/raised_strokes.h"
#include "painting/random_brush_strokes.h"
#include "painting/region_growing.h"
#include "painting/stroke_search.h"
#include "painting/watercolour_blobs.h"
#include "painting/watercolour_diffusion.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::PhotoCrop;
using test::Uniform;

namespace {

struct EffectCase {
  std::string name;
  int effectIndex;
  std::array<int, 5> sliders;
  std::function<void(EffectContext&, Bitmap& src, Bitmap& dst)> run;
  bool x2Strokes = false;  // the "X 2" box of Painting 10
  // A crop large enough for work that goes to the pool only on larger pictures.
  bool largeCrop = false;
  bool customBrush = false;  // Painting 7's own brush: a dark oval
};

// The result of one case, the generator's state after it and the main window's working brush.
struct Outcome {
  Bitmap picture;
  std::uint32_t seed = 0;
  Bitmap brush;
};

// src repeated `across` times side by side and `down` times one under the other.
Bitmap Tiled(const Bitmap& src, int across, int down) {
  Bitmap tiled(src.Width() * across, src.Height() * down, src.Format());
  const int rowBytes = src.Width() * src.BytesPerPixel();
  for (int y = 0; y < tiled.Height(); ++y)
    for (int k = 0; k < across; ++k)
      std::copy_n(src.ScanLine(y % src.Height()), rowBytes, tiled.ScanLine(y) + k * rowBytes);
  return tiled;
}

// cancelAtPoll: the poll of the message loop that raises a cancel request (-1: none).
Outcome RunWithThreads(const EffectCase& c, const Bitmap& photo, int threads, bool preview, int cancelAtPoll = -1) {
  SetThreadCount(threads);
  HeadlessHost host;
  host.application.cancelAtPoll = cancelAtPoll;
  host.form1.Running = true;
  host.form4.visible = preview;
  host.form4.EffectIndex = c.effectIndex;
  host.form4.SetSlots(c.sliders);
  host.form4.softenEdges = true;
  host.form4.texture = true;
  host.form4.textureStrength = 1;
  host.ChoosePaperTile(2);
  host.form4.x2Painting10 = c.x2Strokes;
  if (c.customBrush) {
    host.form4.customBrush = true;
    Bitmap brush = Uniform(60, 60, clWhite);
    brush.canvas().Brush.Color = RGB(40, 40, 40);
    brush.canvas().Ellipse(5, 18, 55, 42);
    host.repository.Picture(RepositoryPicture::CustomBrush) = brush;
  }
  Bitmap src = photo, dst;
  RandSeed = 12345;
  c.run(host.Context(), src, dst);
  SetThreadCount(0);
  if (cancelAtPoll > 0) {
    EXPECT_TRUE(host.form2.CancelRequested) << c.name << ": no cancel at poll " << cancelAtPoll;
  }
  return {dst, RandSeed, host.form1.BrushImage()};
}

TEST(ThreadCount, EffectsPaintTheSameBytesWithOneThreadAsWithEight) {
  const std::vector<EffectCase> cases = {
      // Small and large marks on a small picture: strokes of a batch often overlap.
      {"Painting 7", 15, {10, 200, 50, 30, 190},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) {
         RandomBrushStrokes(ctx, src, dst, 10, 200, 50, 30, 190);
         ApplyFinishing(ctx, dst, dst);
       }},
      {"Painting 7, few small marks", 15, {5, 30, 20, 60, 120},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) { RandomBrushStrokes(ctx, src, dst, 5, 30, 20, 60, 120); }},
      // Many small marks on the larger crop: streams of positions run out and the next ones
      // are drawn among the scores, kept true as strokes paint before they are taken up.
      {"Painting 7, small marks on a larger picture", 15, {5, 24, 30, 60, 160},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) { RandomBrushStrokes(ctx, src, dst, 5, 24, 30, 60, 160); },
       false, true},
      // The custom brush draws once where a cell of the sheet draws twice.
      {"Painting 7, custom brush", 15, {5, 60, 40, 30, 200},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) { RandomBrushStrokes(ctx, src, dst, 5, 60, 40, 30, 200); },
       false, false, true},
      // Many strokes that run over their budget and stop part of the way, on a picture large
      // enough for the strokes to be drawn ahead (the schedule stopped early to keep it short).
      {"Painting 10", 28, {150, 50, 50, 130, 130},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) {
         Bitmap big = Tiled(src, 5, 5);
         Painting10Strokes(ctx, big, dst, 150, 50, 50, 130, 130);
       }},
      // On a small picture the strokes are walked one by one whatever the number of threads.
      {"Painting 10, doubled strokes", 28, {20, 120, 10, 200, 60},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) {
         Painting10StrokesPreview(ctx, src, dst, 20, 120, 10, 200, 60);
       },
       true},
      // Large blobs on the larger crop: many a seed or ray reads where a waiting blob lies, and
      // the largest are laid in several bands of rows.
      {"Painting 9", 27, {3, 220, 60, 40, 90},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) { WatercolorBlobs(ctx, src, dst, 3, 220, 60, 40, 90); },
       false, true},
      // Small photo, large strokes: many cross the bands' edges.
      {"Pencil sketch 4", 23, {20, 100, 25, 10, 140},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) { NewPencilSketch(ctx, src, dst, 20, 40, 60, 10, 140); }},
      // Strokes searched at full size (the retouch brush's way): many candidates of a pass
      // overlap one another and the strokes kept before them. The larger crop's model is
      // large enough for the candidates to be measured side by side.
      {"Painting 4", 7, {20, 80, 10, 0, 2},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) {
         ctx.Form1.RetouchMode = true;
         Painting4Strokes(ctx, src, dst, 20, 80, 0, 10, 2, 1, true);
       },
       false, true},
      // A picture smaller than a round's strokes reach: nearly every stroke meets others, and
      // many start with the brush over the canvas's edge.
      {"Painting 2", 5, {135, 80, 25, 135, 135},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) { PaintBrushSimStrokes(ctx, src, dst, 135, 80, 25, 135, 135); }},
      {"Painting 2, long strokes, wide boxes", 5, {250, 200, 200, 60, 250},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) { PaintBrushSimStrokes(ctx, src, dst, 250, 200, 200, 60, 250); }},
      // The smallest cells: lines reach into the neighbouring bands, and a picture three
      // times the crop's height has more bands than one group.
      {"Linear halftoning", 26, {0, 50, 50, 50, 60},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) {
         Bitmap tall(src.Width(), src.Height() * 3, src.Format());
         for (int y = 0; y < tall.Height(); ++y)
           std::copy_n(src.ScanLine(y % src.Height()), src.Width() * src.BytesPerPixel(), tall.ScanLine(y));
         dst = Uniform(tall.Width(), tall.Height(), clWhite);
         LinearHalftone(ctx, tall, dst);
       }},
      // Trial squares small enough to be drawn ahead on the crop, and large enough that many
      // of the polygons a batch lays meet later attempts' squares or the points they read.
      {"Emergence", 22, {100, 0, 30, 0, 0},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) {
         dst = src;
         RandomPolygons(ctx, src, dst);
       }},
      // The walk itself stays on the calling thread; the passes after it go to every core.
      {"Painting 1", 4, {90, 110, 3, 140, 50},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) { WatercolorDiffusion(ctx, src, dst); }},
      // Stamps from larger than the picture down to 5 pixels: odd sides carry patch pixels
      // over at the top and left edges, and many small stamps of a batch meet.
      {"Oil pastel sketch", 16, {0, 200, 20, 100, 200},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) {
         dst = Bitmap(src.Width(), src.Height());
         OilPastelStrokes(ctx, src, dst);
         ApplyFinishing(ctx, dst, dst);
       }},
      {"Oil pastel sketch, wide tolerance", 16, {3, 40, 60, 100, 60},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) {
         dst = Bitmap(src.Width(), src.Height());
         OilPastelStrokes(ctx, src, dst);
       }},
      // The finishing pixels take their grain draws column by column, across the bands of rows.
      {"Painting 6", 9, {200, 60, 60, 150, 70},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) { RegionGrowingPaint(ctx, src, dst, "Impasto"); }},
      {"Painting 5", 8, {200, 60, 60, 100, 70},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) { RegionGrowingPaint(ctx, src, dst, "Watercolor"); }},
      // A region's outer rings are walked side by side, and large regions look for their holes
      // in bands of rows side by side.
      {"Painting 6, large regions", 9, {255, 220, 60, 127, 70},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) { RegionGrowingPaint(ctx, src, dst, "Impasto"); }, false,
       true},
      // The first region reaches every edge without stopping: the crop's colours flattened.
      {"Painting 5, one region to the edges", 8, {255, 30, 60, 127, 70},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) {
         Bitmap flat = Uniform(src.Width(), src.Height(), RGB(120, 90, 60));
         for (int x = 0; x < flat.Width(); x += 7) flat.canvas().SetPixel(x, x % flat.Height(), RGB(126, 90, 60));
         RegionGrowingPaint(ctx, flat, dst, "Watercolor");
       },
       false, true},
      // Pictures of several of the blur's steps across (the bands of rows follow one another
      // step by step) and tall enough for the passes over bands of columns to be shared.
      {"Vintage photo", 19, {200, 45, 70, 180, 150},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) {
         Bitmap wide = Tiled(src, 6, 2);
         VintagePhoto(ctx, wide, dst);
       }},
      {"Vivify photo", 12, {20, 150, 80, 100, 60},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) {
         Bitmap wide = Tiled(src, 6, 2);
         Vivify(ctx, wide, dst);
         ApplyFinishing(ctx, dst, dst);
       }},
      {"Painting 3", 6, {60, 4, 10, 150, 0},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) {
         Bitmap large = Tiled(src, 3, 3);
         MedianBilateralPainting(ctx, large, dst, 2, 2);
       }},
      // The clipped 3 x 3 filter takes its rows two at a time: on a picture twice as wide the
      // threads' ranges of rows start at either row of a pair and may end on a single row.
      {"medians", 6, {35, 5, 30, 140, 0},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) {
         MedianFilter(ctx, src, dst, 5, 1, 1);
         const Bitmap clipped = CreateMedianFiltered(ctx, dst, 4);
         dst = CreateMedianFiltered(ctx, Tiled(clipped, 2, 1), 3);
       }},
      // The shapes' windows are measured side by side, a batch of attempts at a time.
      {"Pixelation", 10, {40, 160, 70, 0, 120},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) { ColouredSquares(ctx, src, dst); }, false, true},
      {"Colored dots", 11, {90, 60, 30, 40, 200},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) { ColouredCircles(ctx, src, dst); }, false, true},
      // Cartoon 1 walks the outer rings of a region side by side.
      {"Cartoon 1", 17, {200, 90, 40, 180, 160},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) { Cartoonify(ctx, src, dst); }, false, true},
      // Turns of a picture several tiles of columns wide, forward and back, with alpha and a
      // quarter: the threads share out the tiles.
      {"rotations", 6, {35, 5, 30, 140, 0},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) {
         const Bitmap wide = Tiled(src, 3, 1);
         Bitmap turned;
         RotateToBoundingBox(ctx, wide, turned, 33);
         dst = Bitmap(1, 1);
         RotateKeepingSize(ctx, turned, dst, -137);
         Bitmap alpha(dst);
         alpha.SetPixelFormat(PixelFormat::pf32bit);
         RotateToBoundingBoxAlpha(alpha, turned, 71);
         turned.SetPixelFormat(PixelFormat::pf24bit);
         RotateQuarterCopy(0, turned, dst);
       }},
      // Both kinds of median (networks of small windows, histograms of large ones), scaling up
      // and down, inversion and a quarter turn.
      {"toolkit routines", 6, {35, 5, 30, 140, 0},
       [](EffectContext& ctx, Bitmap& src, Bitmap& dst) {
         Bitmap small;
         MedianFilter(ctx, src, small, 3, 1, 1);
         Bitmap big(src.Width() * 3 / 2 + 1, src.Height() * 3 / 2 + 1);
         ResizeBilinear(small, big);
         const Bitmap clipped = CreateMedianFiltered(ctx, big, 11);
         dst = Bitmap(src.Width() - 7, src.Height() - 5);
         ResampleBilinear(clipped, dst);
         InvertColors(dst);
         RotateQuarter(dst, 90);
       }},
  };
  const Bitmap photo = PhotoCrop("building.jpg", 300, 180, 180, 130);
  const Bitmap largePhoto = PhotoCrop("building.jpg", 200, 120, 400, 300);
  for (const EffectCase& c : cases) {
    for (const bool preview : {false, true}) {
      const Bitmap& picture = c.largeCrop ? largePhoto : photo;
      const Outcome one = RunWithThreads(c, picture, 1, preview);
      const Outcome eight = RunWithThreads(c, picture, 8, preview);
      EXPECT_TRUE(one.picture.SamePixels(eight.picture)) << c.name << (preview ? " preview" : " full run");
      EXPECT_EQ(one.seed, eight.seed) << c.name << (preview ? " preview" : " full run");
      EXPECT_TRUE(one.brush.SamePixels(eight.brush)) << c.name << (preview ? " preview" : " full run");
    }
  }
}

// A cancel at each of the polls ends the run alike with one thread and eight, before the end of
// the whole run; `taken` names what the run takes in order, for the messages.
void ExpectCancelsEndAlike(const EffectCase& c, const Bitmap& photo, std::initializer_list<int> polls,
                           const std::string& taken) {
  const Outcome whole = RunWithThreads(c, photo, 1, false);
  for (const int poll : polls) {
    const Outcome one = RunWithThreads(c, photo, 1, false, poll);
    const Outcome eight = RunWithThreads(c, photo, 8, false, poll);
    EXPECT_TRUE(one.picture.SamePixels(eight.picture)) << "cancel at poll " << poll;
    EXPECT_EQ(one.seed, eight.seed) << "cancel at poll " << poll;
    EXPECT_FALSE(one.picture.SamePixels(whole.picture)) << "cancel at poll " << poll << " came after the " << taken;
  }
}

// Painting 10 draws and measures the small strokes of a t ahead of their turn; a cancel in
// the middle of them leaves the picture and the generator as the strokes taken so far left
// them, whatever the number of threads.
TEST(ThreadCount, Painting10CancelledAmongStrokesDrawnAheadEndsAlikeWithOneThreadAndEight) {
  const EffectCase painting10{"Painting 10", 28, {50, 50, 50, 130, 130},
                              [](EffectContext& ctx, Bitmap& src, Bitmap& dst) {
                                Painting10Strokes(ctx, src, dst, 50, 50, 50, 130, 130);
                              }};
  // Large enough for the strokes to be drawn ahead.
  const Bitmap photo = Tiled(PhotoCrop("building.jpg", 300, 180, 180, 130), 5, 5);
  ExpectCancelsEndAlike(painting10, photo, {400, 1500, 4000}, "strokes");
}

// Painting 9 lays its blobs after their turn; a cancel while some wait lays them first, so the
// picture and the generator are those of the blobs taken so far, whatever the number of threads.
TEST(ThreadCount, Painting9CancelledWhileBlobsWaitEndsAlikeWithOneThreadAndEight) {
  // No outline layer, so the polls are one after it and one at each try of sweeps 0, 25, 50...:
  // polls 6 and 9 come in sweep 25, with the blobs of the sweeps before waiting.
  const EffectCase painting9{"Painting 9", 27, {3, 220, 60, 0, 90}, [](EffectContext& ctx, Bitmap& src, Bitmap& dst) {
                               WatercolorBlobs(ctx, src, dst, 3, 220, 60, 0, 90);
                             }};
  const Bitmap photo = PhotoCrop("building.jpg", 200, 120, 400, 300);
  ExpectCancelsEndAlike(painting9, photo, {6, 9}, "blobs");
}

// Emergence measures its attempts ahead of their turn; a cancel among them leaves the picture
// and the generator as the attempts taken so far left them.
TEST(ThreadCount, EmergenceCancelledAmongAttemptsDrawnAheadEndsAlikeWithOneThreadAndEight) {
  const EffectCase emergence{"Emergence", 22, {100, 0, 30, 0, 0}, [](EffectContext& ctx, Bitmap& src, Bitmap& dst) {
                               dst = src;
                               RandomPolygons(ctx, src, dst);
                             }};
  const Bitmap photo = PhotoCrop("building.jpg", 300, 180, 180, 130);
  ExpectCancelsEndAlike(emergence, photo, {700, 3000}, "attempts");
}

}  // namespace
