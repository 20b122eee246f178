#include "effects/new_pencil_sketch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/geometry.h"
#include "effects/neighbourhood_filters.h"
#include "gfx/numeric.h"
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
// memory budget, past which stamps are scaled anew for each stroke.
class StampCache {
 public:
  explicit StampCache(int maxSide) : maxSide_(maxSide), stamps_(static_cast<std::size_t>(kCacheAngles) * (maxSide + 1)) {}

  // False for a stamp scaled anew, which the next Get overwrites.
  bool Kept(const Stamp& stamp) const { return &stamp != &scratch_; }

  const Stamp& Get(int angle, int side, Bitmap& stroke) {
    if (side > maxSide_) {
      Scale(angle, side, stroke, scratch_);
      return scratch_;
    }
    std::unique_ptr<Stamp>& slot = stamps_[static_cast<std::size_t>(angle) * (maxSide_ + 1) + side];
    if (slot) return *slot;
    Stamp& out = stored_ < kBudget ? *(slot = std::make_unique<Stamp>()) : scratch_;
    Scale(angle, side, stroke, out);
    if (&out != &scratch_) stored_ += out.size();
    return out;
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
  std::vector<std::unique_ptr<Stamp>> stamps_;
  Stamp scratch_;
  std::size_t stored_ = 0;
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
      const std::uint8_t* row = rows[ty];
      for (int b = 3 * x0; b <= 3 * x1 + 2; b += 64) __builtin_prefetch(row + b, 1);
      __builtin_prefetch(row + 3 * x1 + 2, 1);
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

// A stroke drawn but not yet laid: with more than one thread the strokes wait, then bands of
// rows lay them side by side, each band taking them in their order. Where a stroke lands and
// what it looks like depend on the source alone, never on strokes before it.
struct WaitingStroke {
  const Stamp* stamp;
  int side, x, y, grey;
  Tint tint;
  bool edge;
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
  Bitmap stroke(kSpriteSide, kSpriteSide);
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

    std::vector<const std::uint8_t*> srcRows(h);
    std::vector<std::uint8_t*> dstRows(h);
    for (int y = 0; y < h; ++y) {
      srcRows[y] = src.ScanLine(y);
      dstRows[y] = dst.ScanLine(y);
    }
    const int bpp = src.BytesPerPixel();
    auto sum = [&](int x, int y) {
      const std::uint8_t* p = srcRows[y] + x * bpp;
      return p[0] + p[1] + p[2];
    };
    // Size never grows, so no stroke is larger than the first sizes allow.
    const int maxSide = std::max(strokeLength * 255 / 170 + (strokeLength > 0 ? (strokeLength - 1) / 2 : 0), strokeLength) + 7;
    StampCache stamps(maxSide);

    // Samples land anywhere on the source, and a sample waits for its neighbourhood to come
    // from memory. The next sample starts after 4, 5, 6 or 9 draws of this one (display only;
    // an edge stroke; a flat area skipped; a flat stroke): fetch all four places ahead.
    auto prefetchNextSamples = [&](std::uint32_t seed) {
      std::uint32_t states[12];
      states[0] = seed;
      for (int i = 1; i < 12; ++i) states[i] = states[i - 1] * 134775813u + 1u;
      for (int draws : {4, 5, 6, 9}) {
        const int nx = 1 + static_cast<int>((static_cast<std::uint64_t>(w - 2) * states[draws + 1]) >> 32);
        const int ny = 1 + static_cast<int>((static_cast<std::uint64_t>(h - 2) * states[draws + 2]) >> 32);
        for (int r = ny - 1; r <= ny + 1; ++r) __builtin_prefetch(srcRows[r] + (nx - 1) * bpp);
      }
    };

    const bool deferred = ThreadCount() > 1;
    std::vector<WaitingStroke> waiting;
    std::deque<Stamp> ownStamps;  // copies of stamps the cache did not keep
    auto lay = [&](const Stamp& stamp, int side, int x, int y, int grey, const Tint& tint, bool edge, int lo, int hi) {
      if (edge)
        Composite<4, 5>(stamp, side, x, y, dstRows, w, h, grey, tint, lo, hi);
      else
        Composite<5, 6>(stamp, side, x, y, dstRows, w, h, grey, tint, lo, hi);
    };
    auto flush = [&] {
      if (waiting.empty()) return;
      constexpr int kBand = 32;
      ParallelFor((h + kBand - 1) / kBand, 1, [&](int begin, int end) {
        const int lo = begin * kBand, hi = std::min(h, end * kBand);
        for (const WaitingStroke& k : waiting) {
          const int top = k.y - k.side / 2;
          if (top < hi && top + k.side > lo) lay(*k.stamp, k.side, k.x, k.y, k.grey, k.tint, k.edge, lo, hi);
        }
      });
      waiting.clear();
      ownStamps.clear();
    };
    auto stamp = [&](const Stamp& st, int side, int x, int y, int grey, const Tint& tint, bool edge) {
      if (!deferred) {
        lay(st, side, x, y, grey, tint, edge, 0, h);
        return;
      }
      const Stamp* kept = &st;
      if (!stamps.Kept(st)) kept = &ownStamps.emplace_back(st);
      waiting.push_back({kept, side, x, y, grey, tint, edge});
      if (waiting.size() >= 4096) flush();
    };

    std::int64_t untilDecay = 0;  // k mod step, counted down
    for (std::int64_t k = 0; k <= n; ++k) {
      prefetchNextSamples(RandSeed);
      if (untilDecay == 0) {
        if (size > 10) size = size * 95 / 100;
        untilDecay = step;
      }
      --untilDecay;
      const int x = 1 + Random(w - 2);
      const int y = 1 + Random(h - 2);

      const int gx = (sum(x - 1, y - 1) / 3 + 2 * sum(x - 1, y) / 3 + sum(x - 1, y + 1) / 3) -
                     (sum(x + 1, y - 1) / 3 + 2 * sum(x + 1, y) / 3 + sum(x + 1, y + 1) / 3);
      const int gy = (sum(x - 1, y - 1) / 3 + 2 * sum(x, y - 1) / 3 + sum(x + 1, y - 1) / 3) -
                     (sum(x - 1, y + 1) / 3 + 2 * sum(x, y + 1) / 3 + sum(x + 1, y + 1) / 3);
      const int strength = (std::abs(gx) + std::abs(gy)) / 8;
      const double angle = gx == 0 ? 0.0 : std::atan(static_cast<double>(gy) / static_cast<double>(gx)) + 1.5708;
      const int edgeEntry = Floor(angle * 57 + Random(2));

      const std::uint8_t* p = srcRows[y] + x * bpp;
      const int red = p[2], green = p[1], blue = p[0];
      int grey = (red + green + blue) / 3;
      auto tintOf = [&](int offset, int divisor) {
        auto one = [&](int c) { return ((colorIntensity * c + (255 - colorIntensity) * grey) / 255 - offset) / divisor; };
        return Tint{one(blue), one(green), one(red)};
      };

      if (strength >= edgeThreshold) {
        const int side = size * strength / 170 + Random(size) / 2 + 7;
        stamp(stamps.Get(edgeEntry, side, stroke), side, x, y, grey, tintOf(130, 3), true);
      } else if (abstraction < 255) {
        const int a = Random(256 - grey);
        const int b = Random(abstraction * 8);
        if (a >= b) {
          grey = grey * 108 / 100;
          const int side = Random(size) + 7;
          int entry;
          if (Random(100) < 15) entry = Random(5) + red * 138 / 100;
          else if (y % 5 == 0) entry = 38 + Random(2);
          else entry = 325 + Random(2);
          stamp(stamps.Get(entry, side, stroke), side, x, y, grey, tintOf(115, 4), false);
        }
      }

      if (ctx.CancelRequested()) {
        flush();
        ReportProgress(ctx, 101, 100, 1, 1);
        previewCanvas.Pen.Color = clBlack;
        return;
      }
      if (Random(1000) >= 998) {
        if (preview) {
          flush();
          ShowInPreview(ctx, dst);
          // A picture too small for the line's total has no line to draw yet.
          DrawPreviewProgress(ctx, lineTotal > 0 ? static_cast<int>(k * 200 / lineTotal) : 0);
        } else {
          if (k % 2 == 0) ReportProgress(ctx, static_cast<int>(k), progressTotal, 1, 1);
          if (ctx.Form1.PartialResultDue()) {
            flush();
            ctx.Form1.RefreshImage2();
          }
        }
        ctx.ProcessMessages();
      }
    }
    flush();
  }

  ReportProgress(ctx, 101, 100, 1, 1);
  if (preview) {
    ShowInPreview(ctx, dst);
    ctx.Form4.RefreshImage2();
  }
}

}  // namespace limnara
