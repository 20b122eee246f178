#include "effects/scattered_pencil_strokes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/geometry.h"
#include "effects/neighbourhood_filters.h"
#include "gfx/batch_scheme.h"
#include "gfx/numeric.h"
#include "gfx/prefetch.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"

namespace limnara {

namespace {

constexpr int kCacheAngles = 360;
constexpr int kSpriteSide = 100;

// Built once in the program's life, then only read.
std::array<std::unique_ptr<Bitmap>, kCacheAngles> PencilStrokeCache;

void FillWhite(Bitmap& bmp) {
  bmp.canvas().Brush.Color = clWhite;
  bmp.canvas().Brush.Style = BrushStyle::bsSolid;
  bmp.canvas().FillRect({0, 0, bmp.Width(), bmp.Height()});
}

void BuildPencilStrokeCache(EffectContext& ctx, Bitmap& working) {
  Canvas& preview = ctx.Form4.Image2().canvas();
  const Bitmap& straight = ctx.Picture(RepositoryPicture::PencilStroke);
  const Bitmap& curved = ctx.Picture(RepositoryPicture::PencilStroke2);
  // The turns see flags of their own: a cancel the user gives while the sprites are turned
  // must not cut a sprite short, which would stay in the cache for the program's life.
  BatchServices turnFlags;
  EffectContext turnCtx{ctx.Form1, ctx.Form4, turnFlags, ctx.Repository, ctx.Application};
  bool built = false;
  for (int i = 0; i < kCacheAngles; ++i) {
    if (PencilStrokeCache[i]) continue;
    auto entry = std::make_unique<Bitmap>(kSpriteSide, kSpriteSide);
    if (i % 60 == 0 && i > 0) {
      preview.TextOut(90, 92, std::string(static_cast<std::size_t>(i / 60), '.'));
      ctx.Form4.RefreshImage2();
      ctx.ProcessMessages();
    }
    ctx.Form2.CancelRequested = false;
    ResizeBilinear(i % 3 == 0 ? curved : straight, working);
    turnFlags.CancelRequested = false;
    RotateKeepingSize(turnCtx, working, *entry, i);
    // Only a failed turn (out of memory) raises these; the run then ends as cancelled.
    if (turnFlags.CancelRequested) ctx.Form2.CancelRequested = true;
    if (turnFlags.BatchCancelled) ctx.Form2.BatchCancelled = true;
    if (i % 2 == 0) BoxBlur(*entry);
    // 40 degrees comes back enlarged to its bounding box: cut its centre out.
    FillWhite(working);
    working.canvas().Draw((kSpriteSide - entry->Width()) / 2, (kSpriteSide - entry->Height()) / 2, *entry);
    entry->SetSize(kSpriteSide, kSpriteSide);
    FillWhite(*entry);
    entry->canvas().Draw(0, 0, working);
    PencilStrokeCache[i] = std::move(entry);
    built = true;
  }
  // A cancel given during the last sprite's turn is dropped like the others.
  if (built && !turnFlags.CancelRequested) ctx.Form2.CancelRequested = false;
}

// The dark pixels of one sprite scaled to side x side; lighter pixels are transparent.
struct StampPixel {
  std::int16_t u, v;
  std::uint8_t b, g, r;
};
using Stamp = std::vector<StampPixel>;

// A sprite scaled to a given side always gives the same stamp, and a run lays millions of
// strokes from a few thousand (angle, side) pairs: each pair is scaled once per call, up to a
// memory budget, past which stamps are scaled anew for each stroke. Strokes are worked out on
// every core: a pair two threads scale at once is kept once, and which thread keeps it makes
// no difference to the stamp.
class StampCache {
 public:
  explicit StampCache(int maxSide) : maxSide_(maxSide), stamps_(static_cast<std::size_t>(kCacheAngles) * (maxSide + 1)) {}
  ~StampCache() {
    for (std::atomic<Stamp*>& slot : stamps_) delete slot.load(std::memory_order_relaxed);
  }
  StampCache(const StampCache&) = delete;
  StampCache& operator=(const StampCache&) = delete;

  // `stroke` is the caller's scratch picture; a stamp the cache does not keep is left in `own`.
  const Stamp& Get(int angle, int side, Bitmap& stroke, std::unique_ptr<Stamp>& own) {
    std::atomic<Stamp*>* slot = nullptr;
    if (side <= maxSide_) {
      slot = &stamps_[static_cast<std::size_t>(angle) * (maxSide_ + 1) + side];
      if (const Stamp* kept = slot->load(std::memory_order_acquire)) return *kept;
    }
    auto made = std::make_unique<Stamp>();
    Scale(angle, side, stroke, *made);
    if (slot && stored_.fetch_add(made->size(), std::memory_order_relaxed) < kBudget) {
      Stamp* expected = nullptr;
      if (slot->compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel)) return *made.release();
      stored_.fetch_sub(made->size(), std::memory_order_relaxed);
      return *expected;
    }
    own = std::move(made);
    return *own;
  }

 private:
  static constexpr std::size_t kBudget = 32u << 20;  // pixels, 8 bytes each

  static void Scale(int angle, int side, Bitmap& stroke, Stamp& out) {
    stroke.SetSize(side, side);
    ResizeBilinear(static_cast<const Bitmap&>(*PencilStrokeCache[angle]), stroke);
    out.clear();
    for (int v = 0; v < side; ++v) {
      const std::uint8_t* p = stroke.ScanLine(v);
      for (int u = 0; u < side; ++u, p += 3)
        if (p[0] <= 240 && p[1] <= 240 && p[2] <= 240)
          out.push_back({static_cast<std::int16_t>(u), static_cast<std::int16_t>(v), p[0], p[1], p[2]});
    }
  }

  int maxSide_;
  std::vector<std::atomic<Stamp*>> stamps_;
  std::atomic<std::size_t> stored_{0};
};

struct Tint {
  int b, g, r;
};

// Lays the rows lo..hi-1 of a stamp centred on (x, y): each channel D becomes
// (weight D + m) / divisor + tint, with m the stamp's value S mixed into D by the grey,
// (grey D + (256 - grey) S) / 256. The last column and row of the picture are never drawn.
template <int weight, int divisor>
void Composite(const Stamp& stamp, int side, int x, int y, std::vector<std::uint8_t*>& rows, int w, int h, int grey,
               const Tint& tint, int lo, int hi) {
  const int left = x - side / 2, top = y - side / 2;
  const unsigned lastX = static_cast<unsigned>(w - 1), lastY = static_cast<unsigned>(h - 1);
  const int keep = 256 - grey;
  auto blend = [&](std::uint8_t& d, int s, int t) {
    const int m = (grey * d + keep * s) / 256;
    d = static_cast<std::uint8_t>(ClampByte((weight * d + m) / divisor + t));
  };
  // Strokes land anywhere on a large picture: ask for all their rows before blending, so the
  // memory fetches overlap instead of waiting one row after another.
  const int x0 = std::max(left, 0), x1 = std::min(left + side, w) - 1;
  if (x1 >= x0) {
    for (int ty = std::max(top, lo), yEnd = std::min(top + side, hi); ty < yEnd; ++ty) {
      PrefetchSpanForWriting(rows[ty] + 3 * x0, 3 * (x1 - x0 + 1));
    }
  }
  // The stamp's pixels come row by row.
  auto first = std::lower_bound(stamp.begin(), stamp.end(), lo - top,
                                [](const StampPixel& px, int v) { return px.v < v; });
  for (auto it = first; it != stamp.end(); ++it) {
    const StampPixel& px = *it;
    const int tx = left + px.u, ty = top + px.v;
    if (ty >= hi) break;
    if (static_cast<unsigned>(tx) >= lastX || static_cast<unsigned>(ty) >= lastY) continue;
    std::uint8_t* d = rows[ty] + 3 * tx;
    blend(d[0], px.b, tint.b);
    blend(d[1], px.g, tint.g);
    blend(d[2], px.r, tint.r);
  }
}

// The gradient of the source at (x, y), on the 3 x 3 neighbourhood, each term truncated.
struct Gradient {
  int gx, gy, strength;
};

class SourceSampler {
 public:
  explicit SourceSampler(const Bitmap& src) : bpp_(src.BytesPerPixel()), rows_(src.Height()) {
    for (int y = 0; y < src.Height(); ++y) rows_[y] = src.ScanLine(y);
  }
  const std::uint8_t* Pixel(int x, int y) const { return rows_[y] + x * bpp_; }
  Gradient At(int x, int y) const {
    auto sum = [&](int cx, int cy) {
      const std::uint8_t* p = Pixel(cx, cy);
      return p[0] + p[1] + p[2];
    };
    const int gx = (sum(x - 1, y - 1) / 3 + 2 * sum(x - 1, y) / 3 + sum(x - 1, y + 1) / 3) -
                   (sum(x + 1, y - 1) / 3 + 2 * sum(x + 1, y) / 3 + sum(x + 1, y + 1) / 3);
    const int gy = (sum(x - 1, y - 1) / 3 + 2 * sum(x, y - 1) / 3 + sum(x + 1, y - 1) / 3) -
                   (sum(x - 1, y + 1) / 3 + 2 * sum(x, y + 1) / 3 + sum(x + 1, y + 1) / 3);
    return {gx, gy, (std::abs(gx) + std::abs(gy)) / 8};
  }
  void Fetch(int x, int y) const {
    for (int r = y - 1; r <= y + 1; ++r) PrefetchLine(Pixel(x - 1, r));
  }

 private:
  int bpp_;
  std::vector<const std::uint8_t*> rows_;
};

// What a sample's draws depend on: whether its pixel is an edge, else its grey. Measured for
// every pixel inside the border on every core before the strokes, so that the loop of draws,
// which has to run in order, reads one small value a sample.
constexpr std::uint16_t kEdgeSample = 256;

PixelVector<std::uint16_t> SampleKinds(const SourceSampler& source, int w, int h, int edgeThreshold) {
  PixelVector<std::uint16_t> kinds(static_cast<std::size_t>(w) * h);
  ParallelFor(h - 2, RowGrain(w), [&](int begin, int end) {
    for (int y = begin + 1; y <= end; ++y) {
      std::uint16_t* row = kinds.data() + static_cast<std::size_t>(y) * w;
      for (int x = 1; x <= w - 2; ++x) {
        const std::uint8_t* p = source.Pixel(x, y);
        row[x] = source.At(x, y).strength >= edgeThreshold ? kEdgeSample
                                                           : static_cast<std::uint16_t>((p[0] + p[1] + p[2]) / 3);
      }
    }
  });
  return kinds;
}

// A stroke the samples chose, as the loop of draws on the calling thread leaves it: where it
// lands, the size of the moment and the generator's state as its sample began. Everything
// else about it (its side, sprite and tint) follows from the source and those draws, never
// from strokes before it, and is worked out afterwards on every core; the strokes are then
// laid in bands of rows side by side, each band taking them in their order.
struct WaitingStroke {
  int x, y, size;
  std::uint32_t seed;
  bool edge;
  // Worked out:
  int side, grey;
  Tint tint;
  const Stamp* stamp;
};

struct StrokeLook {
  const SourceSampler& source;
  int colorIntensity;

  // The draws of a sample, from the state it began with: x, y, the edge jitter, then an edge
  // stroke's size, or a flat area's two tests, size, slant choice and slant.
  void WorkOut(WaitingStroke& k, StampCache& stamps, Bitmap& stroke, std::unique_ptr<Stamp>& own) const {
    std::uint32_t seed = k.seed;
    RandomFrom(seed, 1);  // x
    RandomFrom(seed, 1);  // y
    const int jitter = RandomFrom(seed, 2);
    const std::uint8_t* p = source.Pixel(k.x, k.y);
    const int red = p[2], green = p[1], blue = p[0];
    int grey = (red + green + blue) / 3;
    int entry, offset, divisor;
    if (k.edge) {
      const Gradient g = source.At(k.x, k.y);
      const double angle = g.gx == 0 ? 0.0 : std::atan(static_cast<double>(g.gy) / static_cast<double>(g.gx)) + 1.5708;
      entry = Floor(angle * 57 + jitter);
      k.side = k.size * g.strength / 170 + RandomFrom(seed, k.size) / 2 + 7;
      offset = 130;
      divisor = 3;
    } else {
      RandomFrom(seed, 1);  // a
      RandomFrom(seed, 1);  // b
      grey = grey * 108 / 100;
      k.side = RandomFrom(seed, k.size) + 7;
      if (RandomFrom(seed, 100) < 15) entry = RandomFrom(seed, 5) + red * 138 / 100;
      else if (k.y % 5 == 0) entry = 38 + RandomFrom(seed, 2);
      else entry = 325 + RandomFrom(seed, 2);
      offset = 115;
      divisor = 4;
    }
    auto one = [&](int c) { return ((colorIntensity * c + (255 - colorIntensity) * grey) / 255 - offset) / divisor; };
    k.grey = grey;
    k.tint = Tint{one(blue), one(green), one(red)};
    k.stamp = &stamps.Get(entry, k.side, stroke, own);
  }
};

}  // namespace

const Bitmap* PencilStrokeCacheEntry(int angle) {
  if (angle < 0 || angle >= kCacheAngles) return nullptr;
  return PencilStrokeCache[angle].get();
}

void ClearPencilStrokeCache() {
  for (auto& entry : PencilStrokeCache) entry.reset();
}

void NewPencilSketch(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int edgeThreshold, int iterations,
                     int strokeLength, int abstraction, int colorIntensity) {
  ctx.Form4.SetEffect(TEffectKind::PencilSketch4);
  const int w = src.Width(), h = src.Height();
  if (dst.Format() != PixelFormat::pf24bit) dst.SetPixelFormat(PixelFormat::pf24bit);
  dst.SetSize(w, h);
  FillWhite(dst);

  const bool preview = ctx.PreviewMode();
  StartPreviewProgress(ctx);
  Canvas& previewCanvas = ctx.Form4.Image2().canvas();
  previewCanvas.Brush.Color = clWhite;
  if (preview) {
    previewCanvas.FillRect({1, 1, 199, 199});
    ctx.Form4.RefreshImage2();
    ctx.ProcessMessages();
  }

  RandSeed = 1969;
  const std::int64_t pixels = static_cast<std::int64_t>(w) * h;
  if (!preview) ReportProgress(ctx, 0, static_cast<int>(pixels / 200 * iterations), 1, 1);

  Bitmap working(kSpriteSide, kSpriteSide);
  BuildPencilStrokeCache(ctx, working);

  // A sample needs the 3 x 3 neighbourhood of a pixel inside the border: a picture narrower or
  // lower than 3 pixels has none and stays white paper.
  if (w >= 3 && h >= 3) {
    const int passes = iterations + strokeLength / 2;
    const std::int64_t n = pixels / 200 * passes;
    // With fewer than 20 samples a twentieth of the run is one sample.
    const std::int64_t step = n / 20 > 0 ? n / 20 : 1;
    const int progressTotal = static_cast<int>(n);
    const std::int64_t lineTotal = pixels * passes / 200;
    int size = strokeLength;

    const SourceSampler source(src);
    const PixelVector<std::uint16_t> kinds = SampleKinds(source, w, h, edgeThreshold);
    std::vector<std::uint8_t*> dstRows(h);
    for (int y = 0; y < h; ++y) dstRows[y] = dst.ScanLine(y);
    // Size never grows, so no stroke is larger than the first sizes allow.
    const int maxSide = std::max(strokeLength * 255 / 170 + (strokeLength > 0 ? (strokeLength - 1) / 2 : 0), strokeLength) + 7;
    StampCache stamps(maxSide);
    const StrokeLook look{source, colorIntensity};

    std::vector<WaitingStroke> waiting;
    std::vector<std::unique_ptr<Stamp>> ownStamps;  // stamps the cache did not keep, by stroke
    auto flush = [&] {
      if (waiting.empty()) return;
      const int count = static_cast<int>(waiting.size());
      ownStamps.resize(waiting.size());
      ParallelFor(count, 256, [&](int begin, int end) {
        Bitmap scratch;
        for (int i = begin; i < end; ++i) {
          // Strokes land anywhere: their neighbourhoods are fetched a few strokes ahead.
          if (i + 8 < end) source.Fetch(waiting[i + 8].x, waiting[i + 8].y);
          look.WorkOut(waiting[i], stamps, scratch, ownStamps[i]);
        }
      });
      constexpr int kBand = 32;
      LayInBands(0, h - 1, h, kBand, [&](int lo, int hi) {
        for (const WaitingStroke& k : waiting) {
          const int top = k.y - k.side / 2;
          if (top >= hi || top + k.side <= lo) continue;
          if (k.edge)
            Composite<4, 5>(*k.stamp, k.side, k.x, k.y, dstRows, w, h, k.grey, k.tint, lo, hi);
          else
            Composite<5, 6>(*k.stamp, k.side, k.x, k.y, dstRows, w, h, k.grey, k.tint, lo, hi);
        }
      });
      waiting.clear();
      ownStamps.clear();
    };
    const std::size_t waitFor = ThreadCount() > 1 ? 16384 : 256;

    // The samples land anywhere on the picture, and each one's draws wait for its pixel's
    // kind. Every state of the generator a few dozen draws ahead could start a sample: the
    // kind under each of them is fetched once, well before it may be needed.
    constexpr int kDrawsAhead = 32;
    std::uint32_t seed = RandSeed;
    std::uint32_t ahead = seed;
    int aheadDraws = 0;  // how many draws `ahead` is past `seed`
    auto fetchAhead = [&] {
      for (; aheadDraws < kDrawsAhead; ++aheadDraws) {
        const DrawnPoint later = PointDrawnFrom(ahead, w - 2, h - 2);
        PrefetchLine(kinds.data() + static_cast<std::size_t>(later.y + 1) * w + later.x + 1);
        ahead = NextRandomState(ahead);
      }
    };
    auto draw = [&](int below) {
      --aheadDraws;
      return RandomFrom(seed, below);
    };
    // The windows are reached with the shared generator where the draws left it.
    auto sync = [&] { RandSeed = seed; };
    auto resync = [&] {
      if (RandSeed != seed) {
        seed = ahead = RandSeed;
        aheadDraws = 0;
      }
    };

    std::int64_t untilDecay = 0;  // k mod step, counted down
    for (std::int64_t k = 0; k <= n; ++k) {
      fetchAhead();
      if (untilDecay == 0) {
        if (size > 10) size = size * 95 / 100;
        untilDecay = step;
      }
      --untilDecay;
      const std::uint32_t sampleSeed = seed;
      const int x = 1 + draw(w - 2);
      const int y = 1 + draw(h - 2);
      draw(2);  // the edge jitter
      const int kind = kinds[static_cast<std::size_t>(y) * w + x];
      bool drawn = false;
      if (kind == kEdgeSample) {
        draw(size);
        drawn = true;
      } else if (abstraction < 255) {
        const int a = draw(256 - kind);
        const int b = draw(abstraction * 8);
        if (a >= b) {
          draw(size);
          draw(100);
          draw(5);  // or 2: the slant, one draw either way
          drawn = true;
        }
      }
      if (drawn) {
        waiting.push_back({x, y, size, sampleSeed, kind == kEdgeSample, 0, 0, {}, nullptr});
        if (waiting.size() >= waitFor) flush();
      }

      if (ctx.CancelRequested()) {
        sync();
        flush();
        ReportProgress(ctx, 101, 100, 1, 1);
        previewCanvas.Pen.Color = clBlack;
        return;
      }
      if (draw(1000) >= 998) {
        sync();
        if (preview) {
          if (ctx.Form4.PreviewPaintDue()) {
            flush();
            ShowInPreview(ctx, dst);
            // A picture too small for the line's total has no line to draw yet.
            DrawPreviewProgress(ctx, lineTotal > 0 ? static_cast<int>(k * 200 / lineTotal) : 0);
          }
        } else {
          if (k % 2 == 0) ReportProgress(ctx, static_cast<int>(k), progressTotal, 1, 1);
          if (ctx.Form1.PartialResultDue()) {
            flush();
            ctx.Form1.RefreshImage2();
          }
        }
        ctx.ProcessMessages();
        resync();
      }
    }
    flush();
    sync();
  }

  ReportProgress(ctx, 101, 100, 1, 1);
  if (preview) {
    ShowInPreview(ctx, dst);
    ctx.Form4.RefreshImage2();
  }
}

}  // namespace limnara
