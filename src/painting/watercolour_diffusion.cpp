#include "painting/watercolour_diffusion.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/sobel_sketches.h"
#include "effects/tone.h"
#include "gfx/colour.h"
#include "gfx/numeric.h"
#include "gfx/prefetch.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"
#include "painting/sprite_brush.h"

namespace limnara {

namespace {

// The eight neighbours in the order the walk tries them.
constexpr int kNeighbourX[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
constexpr int kNeighbourY[8] = {-1, 0, 1, -1, 1, -1, 0, 1};

// The walk's state outlives a sweep: a walk still going on at the end of one sweep goes on
// (with its horizontal step reset) in the next.
struct Walk {
  int x = 0;
  int y = 0;
  int dx = 0;
  int dy = 0;
  int best = 10000;
};

struct Sliders {
  int blending;   // TB1
  int edge;       // TB2
  int strength;   // TB5
  int lightness;  // TB3
  int grain;      // TB4
};

// Raises a colour's saturation by 2 % in the hue-luminance-saturation model.
void LiftSaturation(int& r, int& g, int& b) {
  int hue = 0, luminance = 0, saturation = 0;
  ColorRGBToHLS(RGB(r, g, b), hue, luminance, saturation);
  saturation = std::min(saturation * 102 / 100, 240);
  const TColor lifted = ColorHLSToRGB(hue, luminance, saturation);
  r = GetRValue(lifted);
  g = GetGValue(lifted);
  b = GetBValue(lifted);
}

// The generator's state 1 to 8 draws on: the eight neighbours' tries of a step are drawn from
// one state side by side instead of one after the other.
constexpr RandomDrawsAhead kTryDraws[8] = {RandomDrawsAhead(1), RandomDrawsAhead(2), RandomDrawsAhead(3),
                                           RandomDrawsAhead(4), RandomDrawsAhead(5), RandomDrawsAhead(6),
                                           RandomDrawsAhead(7), RandomDrawsAhead(8)};

// A try as the choice sees it: its difference from bit 4 up and its index (8: none taken)
// below, so that one move per try carries the choice. Its bar is the difference plus the
// wobble, from bit 4 up as well: bar <= the held word exactly when bar <= the held difference.
constexpr int kDiffShift = 4;
constexpr int kNoTry = 8;

// |v - c| << kDiffShift at [v + 255 - c]: a channel's share of a difference is then one read
// from a base set once a step by the centre's channel.
constexpr std::array<std::uint16_t, 511> kScaledDistanceTable = [] {
  std::array<std::uint16_t, 511> t{};
  for (int i = 0; i < 511; ++i) t[i] = static_cast<std::uint16_t>((i < 255 ? 255 - i : i - 255) << kDiffShift);
  return t;
}();

// DrawValue(state, 3) << kDiffShift: the draw's value sits in bits 32 and 33 of 3 x state.
inline std::int64_t ScaledWobble(std::uint32_t state) {
  return static_cast<std::int64_t>((std::uint64_t{state} * 3u >> (32 - kDiffShift)) & (3u << kDiffShift));
}

// The least difference that counts, scaled.
constexpr std::uint32_t kLeast = 4 << kDiffShift;

// kScaledDistanceTable less kLeast, in 32 bits: the blue channel's share read from it gives a
// try's difference less kLeast, which wraps for a difference of 3 or less.
constexpr std::array<std::uint32_t, 511> kScaledDistanceBelowLeastTable = [] {
  std::array<std::uint32_t, 511> t{};
  for (int i = 0; i < 511; ++i) t[i] = kScaledDistanceTable[i] - kLeast;
  return t;
}();

// The bar of a try from its difference less kLeast (32 bits) and its scaled wobble. A
// difference of 3 or less has wrapped, so its bar lies beyond every held word, which stays
// below 2^32.
inline std::int64_t ScaledBar(std::uint32_t diffBelowLeast, std::int64_t wobble) {
  return std::int64_t{diffBelowLeast} + (std::int64_t{kLeast} + wobble);
}

// Holds `key` when `bar` is within the held difference. Which neighbour wins is as good as
// random (each of the eight about as often), and the compiler turns a plain choice into
// branches that the processor often guesses wrong, so on x86-64 the choice is a compare and a
// conditional move.
inline void TakeWithin(std::int64_t& hold, std::int64_t bar, std::int64_t key) {
#if defined(__x86_64__)
  asm("cmpq %[bar], %[hold]\n\tcmovgeq %[key], %[hold]" : [hold] "+r"(hold) : [bar] "r"(bar), [key] "rm"(key) : "cc");
#else
  hold = bar <= hold ? key : hold;
#endif
}

// Keeps the three channels' table bases as pointers of their own. Folded back into the table's
// address, each read of a neighbour's channel would take an addition more, on the path the
// next step waits for.
inline void KeepAsBases(const std::uint32_t*& b, const std::uint16_t*& g, const std::uint16_t*& r) {
#if defined(__GNUC__)
  asm("" : "+r"(b), "+r"(g), "+r"(r));
#else
  (void)b;
  (void)g;
  (void)r;
#endif
}

// Asks for the line holding `byteOffset` from p into the cache without forming a pointer
// outside the picture (the rows looked at lie up to three rows away and may not exist).
inline void FetchAhead(const std::uint8_t* p, std::ptrdiff_t byteOffset) {
  PrefetchLineAt(p, byteOffset);
}

// One sweep of W x H + 1 walk steps over dst. False when a cancel request stopped it.
// The generator's state and the walk are kept in locals and handed back to RandSeed before
// anything else could see or change it (the message loop) and when the sweep ends.
bool Sweep(EffectContext& ctx, Bitmap& dst, Walk& walk, const Sliders& s) {
  const int w = dst.Width(), h = dst.Height();
  // A picture narrower or lower than 3 pixels has no pixel with eight neighbours to walk on.
  if (w < 3 || h < 3) return !ctx.CancelRequested();
  const std::int64_t steps = static_cast<std::int64_t>(w) * h;
  const std::ptrdiff_t stride = dst.Stride();
  std::uint8_t* base = dst.ScanLine(0);
  // The ninth entry is the step of a walk that took no neighbour: a hundred pixels left with
  // its vertical step kept, as at a sweep's start; the walk goes there only while Best (500)
  // is below TB1.
  std::ptrdiff_t offsets[9];
  for (int k = 0; k < 8; ++k) offsets[k] = kNeighbourY[k] * stride + kNeighbourX[k] * 3;
  const int liftPeriod = s.strength / 2 - s.blending / 2 + 210;
  const int moveBelow = s.blending;
  const int smearUpTo = s.blending + 15;
  const int bothAbove = s.blending / 5 + 5;
  // Inner columns and rows: a walk stays on 1..w-2 x 1..h-2.
  const int spanX = w - 2, spanY = h - 2;
  const bool& cancel = ctx.Form2.CancelRequested;

  // No address of these is taken, so the compiler may keep them in registers across the
  // pixel writes.
  std::uint32_t seed = RandSeed;
  int x = walk.x, y = walk.y, dx = -100, dy = walk.dy, best = walk.best;
  bool finished = false;
  // The centre, kept as a pointer beside x and y: the next step's reads wait for its address.
  std::uint8_t* p = base + walk.y * stride + walk.x * 3;
  std::ptrdiff_t step = dx * 3 + dy * stride;
  // The carried colour, and whether the step before wrote it into the pixel the walk moves on
  // to: that pixel's bytes are then these, without waiting for the writes to reach memory.
  int cb = 0, cg = 0, cr = 0;
  bool carried = false;

  std::int64_t j = 0;
  // j mod liftPeriod and j mod 100, counted rather than divided.
  int untilLift = 0;
  int untilPoll = 100;
  for (;;) {
    // A walk goes on to the neighbour it took unless that leaves the inner pixels; otherwise
    // a new one starts anywhere.
    const bool moves = best < moveBelow && best > 3;
    if (moves) {
      x += dx;
      y += dy;
    }
    int pb, pg, pr;
    if (!moves || static_cast<unsigned>(x - 1) >= static_cast<unsigned>(spanX) ||
        static_cast<unsigned>(y - 1) >= static_cast<unsigned>(spanY)) {
      seed = NextRandomState(seed);
      x = DrawValue(seed, spanX) + 1;
      seed = NextRandomState(seed);
      y = DrawValue(seed, spanY) + 1;
      p = base + y * stride + x * 3;
      pb = p[0];
      pg = p[1];
      pr = p[2];
    } else {
      p += step;
      if (carried) {
        pb = cb;
        pg = cg;
        pr = cr;
      } else {
        pb = p[0];
        pg = p[1];
        pr = p[2];
      }
    }
    // The rows the next two steps may read first, two and three rows away, are asked for
    // now: on a large picture they are mostly out of the nearer caches.
    FetchAhead(p, -2 * stride - 6);
    FetchAhead(p, -2 * stride + 8);
    FetchAhead(p, 2 * stride - 6);
    FetchAhead(p, 2 * stride + 8);
    FetchAhead(p, -3 * stride - 9);
    FetchAhead(p, -3 * stride + 11);
    FetchAhead(p, 3 * stride - 9);
    FetchAhead(p, 3 * stride + 11);

    cb = pb;
    cg = pg;
    cr = pr;
    if (untilLift == 0) {
      // Through copies: the carried colour's own address is never taken, so it stays in
      // registers.
      int r = cr, g = cg, b = cb;
      LiftSaturation(r, g, b);
      cr = r;
      cg = g;
      cb = b;
      untilLift = liftPeriod;
    }
    --untilLift;

    // The tries keep the last of the closest neighbours, each try's wobble of 0 to 2 letting
    // a slightly farther one win; a difference of 3 or less never counts (its bar is out of
    // reach). Keys and bars are worked out for all eight side by side, so that the choice
    // itself, which the next step waits for, is a compare and a move per try.
    const std::uint32_t* closeB = kScaledDistanceBelowLeastTable.data() + 255 - pb;
    const std::uint16_t* closeG = kScaledDistanceTable.data() + 255 - pg;
    const std::uint16_t* closeR = kScaledDistanceTable.data() + 255 - pr;
    KeepAsBases(closeB, closeG, closeR);
    std::int64_t keys[8], bars[8];
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
      const std::uint8_t* n = p + offsets[k];
      const std::uint32_t diffBelowLeast = closeB[n[0]] + closeG[n[1]] + closeR[n[2]];
      keys[k] = std::int64_t{static_cast<std::uint32_t>(diffBelowLeast + kLeast)} + k;
      bars[k] = ScaledBar(diffBelowLeast, ScaledWobble(kTryDraws[k](seed)));
    }
    offsets[kNoTry] = -300 + dy * stride;
    std::int64_t hold = std::int64_t{500} << kDiffShift | kNoTry;
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) TakeWithin(hold, bars[k], keys[k]);
    seed = kTryDraws[7](seed);
    best = static_cast<int>(hold >> kDiffShift);
    const int taken = static_cast<int>(hold & 15);
    step = offsets[taken];
    if (taken != kNoTry) {
      dx = kNeighbourX[taken];
      dy = kNeighbourY[taken];
    } else {
      dx = -100;
    }

    carried = false;
    if (taken != kNoTry && best <= smearUpTo) {
      std::uint8_t* n = p + step;
      if (best > bothAbove) {
        const int gain = static_cast<int>(j & 7) / 5;
        cb = std::min((cb + n[0]) / 2 + gain, 255);
        cg = std::min((cg + n[1]) / 2 + gain, 255);
        cr = std::min((cr + n[2]) / 2 + gain, 255);
        p[0] = static_cast<std::uint8_t>(cb);
        p[1] = static_cast<std::uint8_t>(cg);
        p[2] = static_cast<std::uint8_t>(cr);
      }
      n[0] = static_cast<std::uint8_t>(cb);
      n[1] = static_cast<std::uint8_t>(cg);
      n[2] = static_cast<std::uint8_t>(cr);
      carried = true;
    }

    if (cancel) break;
    ++j;
    if (--untilPoll == 0) {
      RandSeed = seed;
      ctx.ProcessMessages();
      seed = RandSeed;
      untilPoll = 100;
      // What ran meanwhile may have painted on the picture: the next centre is read again.
      carried = false;
    }
    if (j > steps) {
      finished = true;
      break;
    }
  }
  RandSeed = seed;
  walk = {x, y, dx, dy, best};
  return finished;
}

// The brightness change, then every channel pushed 12 % away from the pixel's grey, in one
// pass.
void BrightenAndLiftColours(Bitmap& dst, int brightness) {
  const std::array<std::uint8_t, 256> table = BrightnessTable(brightness);
  const int w = dst.Width();
  ParallelFor(dst.Height(), RowGrain(w), [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      std::uint8_t* p = dst.ScanLine(y);
      for (int x = 0; x < w; ++x, p += 3) {
        const int b = table[p[0]], g = table[p[1]], r = table[p[2]];
        const int a = (b + g + r) / 3;
        p[0] = static_cast<std::uint8_t>(ClampByte(b + (b - a) * 12 / 100));
        p[1] = static_cast<std::uint8_t>(ClampByte(g + (g - a) * 12 / 100));
        p[2] = static_cast<std::uint8_t>(ClampByte(r + (r - a) * 12 / 100));
      }
    }
  });
}

// Darkens the painting by the outline layer wherever the layer holds a stroke (with `outline`
// given), then adds the watercolour paper's grain, the texture's mean level leaving a colour as
// it is; one pass. The texture's last column and row are never used.
void BlendOutlineAndAddGrain(Bitmap& dst, const Bitmap* outline, int edge, int strength) {
  const int mean = WatercolorTextureTable.Mean();
  // Each channel of each pixel makes two draws whose value is always 0; only the generator's
  // state is left to account for.
  SkipRandomDraws(static_cast<std::uint64_t>(dst.Width()) * static_cast<std::uint64_t>(dst.Height()) * 6u);
  std::array<int, 256> shift{};
  for (int t = 0; t < 256; ++t) shift[t] = (mean - t) * strength / 255;
  const int w = dst.Width();
  ParallelFor(dst.Height(), RowGrain(w), [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      std::uint8_t* d = dst.ScanLine(y);
      if (outline != nullptr) {
        const std::uint8_t* o = outline->ScanLine(y);
        for (int x = 0; x < w; ++x) {
          if (o[x * 3 + 2] >= 254) continue;
          for (int c = 0; c < 3; ++c) {
            std::uint8_t& v = d[x * 3 + c];
            const int m = v * o[x * 3 + c] / 255;
            v = static_cast<std::uint8_t>((v * (255 - edge) + m * edge) / 255);
          }
        }
      }
      const int ty = y % 767;
      int tx = 0;
      for (int x = 0; x < w; ++x, d += 3) {
        const int delta = shift[WatercolorTextureTable.At(tx, ty)];
        for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(ClampByte(d[c] + delta));
        if (++tx == 1023) tx = 0;
      }
    }
  });
}

// Runs `sweeps` on the calling thread while another thread paints `outline`, the planned
// strokes and then their contrast, and returns once both are done. The sweeps are handed the
// test that ends them early: the outline is painted, so that what remains of the walk no longer
// holds the pool; they return false when cancelled, which stops the outline. With one thread
// the two run one after the other.
void SweepBesideOutline(PlannedBrushstrokes& planned, Bitmap& outline, const std::int64_t (&average)[3],
                        const std::function<bool(const std::function<bool()>& goOn)>& sweeps) {
  std::atomic<bool> stop{false}, walkStarted{false}, outlineTaken{false}, outlineDone{false};
  const std::thread::id caller = std::this_thread::get_id();
  bool walkRan = false;  // only the calling thread reads and sets it
  // Two ranges more than the workers: a worker left without work waits until the walk has
  // started before it takes another, so the calling thread always finds one for the walk.
  ParallelFor(ThreadCount() + 1, 1, [&](int, int) {
    if (std::this_thread::get_id() == caller && !walkRan) {
      walkRan = true;
      walkStarted = true;
      try {
        // A cancelled walk wants the outline no more.
        if (!sweeps([&] { return !outlineDone.load(); })) stop = true;
      } catch (...) {
        stop = true;
        throw;
      }
    }
    if (outlineTaken.exchange(true)) {
      while (!walkStarted.load() && !outlineDone.load()) std::this_thread::yield();
      return;
    }
    struct Done {
      std::atomic<bool>& done;
      ~Done() { done = true; }
    } done{outlineDone};
    const bool painted = planned.Paint(stop);
    // The strokes' records are needed no more; the contrast's copy takes their place.
    planned = PlannedBrushstrokes();
    if (painted) EnhanceContrastQuietly(average, outline, 35, stop);
  });
}

void Paint(EffectContext& ctx, const Bitmap& srcIn, Bitmap& dst, Bitmap& outline) {
  ReportProgress(ctx, 0, 100, 1, 4);

  Bitmap converted;
  const Bitmap& src = As24Bit(srcIn, converted);
  const int w = src.Width(), h = src.Height();
  // A slider moved during the run raises the cancel request, so one reading serves throughout.
  const Sliders s{ctx.TB(1), ctx.TB(2), ctx.TB(5), ctx.TB(3), ctx.TB(4)};

  MakeWhitePaper(outline, w, h);
  outline.canvas().Pen.Color = clWhite;
  outline.canvas().Brush.Color = clWhite;
  // The outline's strokes are decided here, in their place among the draws and messages, and
  // painted while the walk runs: the walk goes on from the generator's state they leave and
  // only the blend at the end reads the outline.
  PlannedBrushstrokes planned;
  bool outlinePlanned = false;
  {
    Bitmap hatching;
    const int edge = s.edge;
    if (edge > 10) {
      DrawSobelHatching(ctx, src, hatching, 15, edge / 20 + 180, edge / 20 + 15);
      ctx.ProcessMessages();
      EnhanceContrast(ctx, hatching, 35);
      ReportProgress(ctx, 100, 100, 2, 4);
      ctx.ProcessMessages();
      // The strokes' search fills phase 3 of the bar; the preview shows only the finished picture.
      outlinePlanned =
          PlanBrushstrokes(ctx, hatching, outline, 10, 100, 100, 2, {.searchPass = 3, .passes = 4}, planned);
      ctx.ProcessMessages();
    }
  }
  // The outline's contrast is taken against the average colour as it stands now.
  const std::int64_t average[3] = {ctx.Form1.AverageBlue, ctx.Form1.AverageGreen, ctx.Form1.AverageRed};

  // Dst is the source's size whatever it held.
  if (dst.Format() != PixelFormat::pf24bit) dst.SetPixelFormat(PixelFormat::pf24bit);
  dst.SetSize(w, h);
  dst.canvas().Draw(0, 0, src);
  // Each step reads three rows of the picture, a row apart.
  PreferLargePages(dst);

  const bool preview = ctx.PreviewMode();
  Walk walk;
  const int sweeps = s.strength;
  int i = 0;
  bool cancelled = false;
  const auto runSweeps = [&](const std::function<bool()>& goOn) {
    for (; i <= sweeps && !cancelled && goOn(); ++i) {
      if (preview && sweeps > 0) {
        ShowInPreview(ctx, dst);
        DrawPreviewProgress(ctx, i * (200 / sweeps));
      } else {
        ReportProgress(ctx, (sweeps + i) / 2, sweeps, 4, 4);
      }
      ctx.ProcessMessages();

      if (!Sweep(ctx, dst, walk, s)) {
        cancelled = true;
        return false;
      }

      if (i >= 3 && !ctx.Form1.RetouchMode) {
        if (preview && !ctx.Form1.Running) {
          ShowInPreview(ctx, dst);
          ctx.Form4.RefreshImage2();
        } else {
          // A picture of 200 pixels on a side is taken for the preview's and left out.
          if (ctx.Form1.Running && w != 200 && h != 200) ctx.Form1.Image2().canvas().Draw(0, 0, dst);
          ctx.Form1.RefreshImage2();
        }
      }
      ctx.ProcessMessages();
    }
    return !cancelled;
  };
  if (outlinePlanned) SweepBesideOutline(planned, outline, average, runSweeps);
  planned = PlannedBrushstrokes();
  runSweeps([] { return true; });
  if (cancelled) {
    outline = Bitmap();
    ReportProgress(ctx, 101, 100, 4, 4);
    return;
  }

  BrightenAndLiftColours(dst, (s.lightness - 127) / 3);
  EnhanceContrast(ctx, dst, 25);
  BlendOutlineAndAddGrain(dst, s.edge > 10 ? &outline : nullptr, s.edge, s.grain);

  ReportProgress(ctx, 101, 100, 4, 4);
  outline = Bitmap();
  ctx.Form1.Running = false;
}

}  // namespace

void WatercolorDiffusion(EffectContext& ctx, const Bitmap& src, Bitmap& dst) {
  StartPreviewProgress(ctx);
  Bitmap outline;
  try {
    Paint(ctx, src, dst, outline);
  } catch (const std::exception&) {
    // Nothing half-made is used after this point: the temporaries go, dst keeps what it holds.
    outline = Bitmap();
    ReportProgress(ctx, 101, 100, 4, 4);
    ctx.ProcessMessages();
    ctx.Application.ShowMessage(kNotEnoughMemory);
    ctx.Form1.SetImage2Visible(true);
    ctx.Form2.CancelRequested = true;
  }
}

}  // namespace limnara
