#include "effects/sobel_sketches.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "effects/effect_runtime.h"
#include "effects/tone.h"
#include "gfx/numeric.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"

namespace limnara {

void MakeWhitePaper(Bitmap& dst, int width, int height) {
  // A new picture's pixels are written once, on every core.
  if (dst.Empty())
    dst = Bitmap::ForOverwrite(std::max(width, 0), std::max(height, 0));
  else if (dst.Format() != PixelFormat::pf24bit)
    dst.SetPixelFormat(PixelFormat::pf24bit);
  dst.SetSize(width, height);
  ParallelFor(dst.Height(), RowGrain(width), [&](int begin, int end) {
    for (int y = begin; y < end; ++y) std::memset(dst.ScanLine(y), 0xFF, static_cast<std::size_t>(width) * 3);
  });
}

SobelRows::SobelRows(const Bitmap& src, int y) : src_(src), y_(y), buffer_(static_cast<std::size_t>(src.Width()) * 3) {
  up_ = buffer_.data();
  mid_ = up_ + src.Width();
  down_ = mid_ + src.Width();
  Load(y - 1, up_);
  Load(y, mid_);
  Load(y + 1, down_);
}

void SobelRows::Load(int row, int* out) const {
  const std::uint8_t* p = src_.ScanLine(row);
  const int bpp = src_.BytesPerPixel();
  for (int x = 0, w = src_.Width(); x < w; ++x, p += bpp) out[x] = SobelLuminance(p);
}

void SobelRows::Next() {
  int* oldUp = up_;
  up_ = mid_;
  mid_ = down_;
  down_ = oldUp;
  ++y_;
  Load(y_ + 1, down_);
}

double EdgeAngles::Compute(int i, int j) {
  if (i == 0) return 3.14159;
  return std::atan(static_cast<double>(j) / static_cast<double>(i)) + 1.5707;
}

EdgeAngles::EdgeAngles() : values_(511 * 511) {
  for (int i = -255; i <= 255; ++i)
    for (int j = -255; j <= 255; ++j) values_[static_cast<std::size_t>(i + 255) * 511 + (j + 255)] = Compute(i, j);
}

const EdgeAngles& EdgeAngleTable() {
  static const EdgeAngles table;
  return table;
}

StrokeTarget::StrokeTarget(Bitmap& dst)
    : rows_(dst.Height()), lastX_(dst.Width() > 0 ? dst.Width() - 1 : 0), lastY_(dst.Height() > 0 ? dst.Height() - 1 : 0) {
  for (int y = 0; y < dst.Height(); ++y) rows_[y] = dst.ScanLine(y);
}

StrokeTarget StrokeTarget::Band(int top, int bottom) const {
  StrokeTarget band = *this;
  band.top_ = std::max(top, 0);
  band.bandRows_ = std::max(std::min(bottom, lastY_) - band.top_, 0);
  return band;
}

void DrawSketchStroke(StrokeTarget& dst, int x, int y, double cosA, double sinA, int n, int s0) {
  for (int i = 0; i <= n; ++i) {
    const int e = s0 - i;
    if (e <= 0) return;
    const int dx = Floor(i * cosA), dy = Floor(i * sinA);
    dst.Darken(x - dx, y - dy, e);
    dst.Darken(x + dx, y + dy, e);
  }
}

const ShadingDirection& ShadingDirectionFor(int radians) {
  static const std::array<ShadingDirection, 34> directions = [] {
    std::array<ShadingDirection, 34> d{};
    for (int a = 0; a < 34; ++a) d[a] = {std::cos(static_cast<double>(a)), std::sin(static_cast<double>(a))};
    return d;
  }();
  return directions[radians];
}

namespace {

void DrawEdgeStroke(StrokeTarget& dst, int x, int y, double angle, int n, int s0) {
  if (s0 <= 0) return;
  DrawSketchStroke(dst, x, y, std::cos(angle), std::sin(angle), n, s0);
}

// The shading of a flat pixel of grey lc, lightened by brightness. The direction draw is made even
// where nothing is drawn, so the sequence does not depend on the picture's tones.
void DrawShadingStroke(StrokeTarget& dst, int x, int y, int lc, int brightness) {
  int v = 382 - brightness - 2 * lc;
  if (v < 0) v = 0;
  const int r = Random(3);
  const int s0 = v / 12;
  if (s0 <= 0) return;
  const ShadingDirection& d = ShadingDirectionFor(lc / 8 + r);
  DrawSketchStroke(dst, x, y, d.cosA, d.sinA, v >> 5, s0);
}

// Outside the preview, every 20 rows: lets the windows breathe and shows the drawing so far.
// True when the run was cancelled.
bool PollEvery20Rows(EffectContext& ctx, int y) {
  if (y % 20 != 0 || ctx.PreviewMode()) return false;
  ctx.ProcessMessages();
  ctx.Form1.RefreshImage2();
  return ctx.CancelRequested();
}

}  // namespace

namespace {

// An edge pixel of a row of the hatching, its stroke drawn later.
struct EdgePixel {
  int x;
  std::int16_t gx4;
  std::int16_t gy4;
};

// The strokes' lengths and strengths of the hatching.
struct HatchingStroke {
  int length;
  int darkening;
  int Steps(int magnitude) const { return (magnitude >> 2) * length / 50; }
  int Strength(int magnitude) const { return (magnitude >> 1) * length / 50 - darkening; }
};

}  // namespace

void DrawSobelHatching(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int threshold, int intensity,
                       int length) {
  const int w = src.Width(), h = src.Height();
  MakeWhitePaper(dst, w, h);
  StrokeTarget target(dst);
  const EdgeAngles& angles = EdgeAngleTable();
  const HatchingStroke stroke{length, (150 - intensity) / 4};
  if (w >= 3 && h >= 3) {
    // Every stroke only darkens, stopping at 0, so the order in which they are drawn does not
    // matter: the edge pixels of each row are found on every core (the windows polled for a
    // slice of rows first), then the strokes are drawn in bands of rows, each band taking
    // every stroke that can reach it.
    const int rows = h - 2;
    std::vector<std::vector<EdgePixel>> edges(static_cast<std::size_t>(rows));
    std::vector<int> reach(static_cast<std::size_t>(rows), 0);
    auto find = [&](int begin, int end) {
      SobelRows sobel(src, begin + 1);
      for (int k = begin; k < end; ++k) {
        if (k > begin) sobel.Next();
        std::vector<EdgePixel>& row = edges[static_cast<std::size_t>(k)];
        int farthest = 0;
        for (int x = 1; x <= w - 2; ++x) {
          const SobelGradient g = sobel.At(x);
          if (!g.IsEdge(threshold)) continue;
          const int s0 = stroke.Strength(g.magnitude);
          if (s0 <= 0) continue;
          row.push_back({x, static_cast<std::int16_t>(g.gx4), static_cast<std::int16_t>(g.gy4)});
          farthest = std::max(farthest, std::min(stroke.Steps(g.magnitude), s0 - 1) + 1);
        }
        reach[static_cast<std::size_t>(k)] = farthest;
      }
    };
    // Row y's progress and polls come after its strokes; a cancel there keeps rows 1..y.
    bool cancelled = false;
    auto pollAfterRow = [&](int y) {
      if (!ctx.PreviewMode()) ReportProgress(ctx, y * 100 / h, 99, 1, 2);
      cancelled = PollEvery20Rows(ctx, y);
      return !cancelled;
    };
    if (ParallelForPolled(rows, 64, 8, find, [&](int k) { return k == 0 || pollAfterRow(k); })) pollAfterRow(h - 2);
    int farthest = 0;
    for (const int r : reach) farthest = std::max(farthest, r);
    ParallelFor(h, std::max(RowGrain(w), 2 * farthest + 8), [&](int top, int bottom) {
      StrokeTarget band = target.Band(top, bottom);
      const int first = std::max(1, top - farthest), last = std::min(h - 2, bottom - 1 + farthest);
      for (int y = first; y <= last; ++y) {
        const int r = reach[static_cast<std::size_t>(y - 1)];
        if (y + r < top || y - r >= bottom) continue;
        for (const EdgePixel& e : edges[static_cast<std::size_t>(y - 1)]) {
          const int magnitude = static_cast<int>(static_cast<unsigned>(std::abs(e.gx4) + std::abs(e.gy4)) >> 1);
          DrawEdgeStroke(band, e.x, y, angles(e.gx4, e.gy4), stroke.Steps(magnitude), stroke.Strength(magnitude));
        }
      }
    });
    if (cancelled) return;
  }
  ApplyFinishing(ctx, dst, dst);
}

void SobelSketch(EffectContext& ctx, const Bitmap& src, Bitmap& dst) {
  const int w = src.Width(), h = src.Height();
  MakeWhitePaper(dst, w, h);
  StrokeTarget target(dst);
  const EdgeAngles& angles = EdgeAngleTable();
  const int threshold = ctx.TB(1), edgeIntensity = ctx.TB(2), brightness = ctx.TB(3), strokeLength = ctx.TB(5);
  const int darkening = (150 - edgeIntensity) / 4;
  if (w >= 3 && h >= 3) {
    SobelRows rows(src, 1);
    for (int y = 1; y <= h - 2; ++y) {
      if (y > 1) rows.Next();
      for (int x = 1; x <= w - 2; ++x) {
        const SobelGradient g = rows.At(x);
        if (g.IsEdge(threshold)) {
          const int n = (g.magnitude >> 2) * strokeLength / 50;
          const int s0 = g.magnitude * strokeLength / 100 - darkening;
          DrawEdgeStroke(target, x, y, angles(g.gx4, g.gy4), n, s0);
        } else {
          DrawShadingStroke(target, x, y, rows.Centre(x), brightness);
        }
      }
      ReportProgress(ctx, y * 100 / h, 99, 1, 1);
      if (PollEvery20Rows(ctx, y)) return;
    }
  }
  ApplyFinishing(ctx, dst, dst);
}

void ColourSobelSketch(EffectContext& ctx, const Bitmap& src, Bitmap& dst) {
  const int w = src.Width(), h = src.Height();
  MakeWhitePaper(dst, w, h);
  StrokeTarget target(dst);
  const int threshold = ctx.TB(1), edgeIntensity = ctx.TB(2), brightness = ctx.TB(3), multiplyWeight = ctx.TB(4),
            strokeLength = ctx.TB(5);
  const int darkening = (130 - edgeIntensity) / 4;
  if (w >= 3 && h >= 3) {
    SobelRows rows(src, 1);
    for (int y = 1; y <= h - 2; ++y) {
      if (y > 1) rows.Next();
      for (int x = 1; x <= w - 2; ++x) {
        const std::uint8_t* d = target.Pixel(x, y);
        // Earlier strokes can have made this pixel black: it then takes no stroke of its own.
        if (d[0] + d[1] + d[2] == 0) continue;
        const SobelGradient g = rows.At(x);
        if (g.IsEdge(threshold)) {
          const int n = (g.magnitude >> 2) * strokeLength / 50;
          const int s0 = (g.magnitude >> 1) * strokeLength / 50 - darkening;
          DrawEdgeStroke(target, x, y, EdgeAngles::Compute(g.gx4, g.gy4), n, s0);
        } else {
          DrawShadingStroke(target, x, y, rows.Centre(x), brightness);
        }
      }
      if (!ctx.PreviewMode()) ReportProgress(ctx, y * 100 / h, 99, 1, 1);
      if (PollEvery20Rows(ctx, y)) return;
    }
  }
  // The grey strokes take the source's colours, between a screen blend (TB4 = 0, light
  // coloured paper) and a multiply blend (TB4 = 255, dark strokes over the colours). Src is
  // only read, so it serves as the colour source directly.
  for (int y = 1; y <= h - 2; ++y) {
    const std::uint8_t* s = src.ScanLine(y);
    const int sbpp = src.BytesPerPixel();
    std::uint8_t* d = dst.ScanLine(y);
    for (int x = 1; x <= w - 2; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int sv = s[x * sbpp + c], dv = d[x * 3 + c];
        const int screen = 255 - ((255 - sv) * (255 - dv)) / 256;
        const int multiply = (dv * sv) / 256;
        d[x * 3 + c] =
            static_cast<std::uint8_t>(ClampByte((screen * (255 - multiplyWeight) + multiply * multiplyWeight) / 256));
      }
    }
  }
  AdjustSaturation(ctx, dst, 25);
  ApplyFinishing(ctx, dst, dst);
}

}  // namespace limnara
