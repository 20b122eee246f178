#include "painting/brush_sim_strokes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/neighbourhood_filters.h"
#include "effects/tone.h"
#include "gfx/numeric.h"
#include "gfx/random.h"
#include "gfx/wide_lanes.h"

namespace limnara {

namespace {

constexpr int kPasses = 500;
constexpr int kGuardFrom = 15;   // from this pass on a stroke must lower the error to stay
constexpr int kMediumFrom = 50;  // brushes change at these passes
constexpr int kSmallFrom = 400;
constexpr int kCellSize = 40;  // underpainting cells on the half canvas

// A brush as the stamps read it: its colour bytes, which every stroke tints anew, and its
// alpha repeated for each of a pixel's three colour bytes.
struct WorkingBrush {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> colour;  // blue, green, red per pixel, row by row
  std::vector<std::uint8_t> alpha;

  void Load(const Bitmap& picture) {
    width = picture.Width();
    height = picture.Height();
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 3;
    colour.resize(bytes);
    alpha.resize(bytes);
    const bool hasAlpha = picture.Format() == PixelFormat::pf32bit;
    const int bpp = picture.BytesPerPixel();
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* p = picture.ScanLine(y);
      std::uint8_t* c = colour.data() + static_cast<std::size_t>(y) * width * 3;
      std::uint8_t* a = alpha.data() + static_cast<std::size_t>(y) * width * 3;
      for (int x = 0; x < width; ++x, p += bpp, c += 3, a += 3) {
        c[0] = p[0];
        c[1] = p[1];
        c[2] = p[2];
        a[0] = a[1] = a[2] = hasAlpha ? p[3] : 255;
      }
    }
  }
  std::uint8_t* ColourAt(int bx, int by) {
    return colour.data() + (static_cast<std::size_t>(by) * width + bx) * 3;
  }
};

// Row access to a 24-bit picture that strokes are stamped on.
struct Surface {
  explicit Surface(Bitmap& bmp) : width(bmp.Width()), height(bmp.Height()), rows(bmp.Height()) {
    for (int y = 0; y < height; ++y) rows[y] = bmp.ScanLine(y);
  }
  int width;
  int height;
  std::vector<std::uint8_t*> rows;
};

// x div 255 for x up to 65,534.
inline std::uint16_t Div255(std::uint16_t x) {
  return static_cast<std::uint16_t>((x + 1 + (x >> 8)) >> 8);
}

// A brush pixel of alpha 0 leaves its canvas pixel exactly as it was through both blends, so
// whole rows of the brush are blended without a test.
LIMNARA_WIDE_LANES void Stamp(Surface& canvas, const WorkingBrush& brush, int sx, int sy, int opacity) {
  const int bx0 = std::max(0, -sx), bx1 = std::min(brush.width, canvas.width - sx);
  const int by0 = std::max(0, -sy), by1 = std::min(brush.height, canvas.height - sy);
  if (bx0 >= bx1 || by0 >= by1) return;
  const std::uint16_t o = static_cast<std::uint16_t>(opacity),
                      keep = static_cast<std::uint16_t>(255 - opacity);
  const int bytes = (bx1 - bx0) * 3;
  for (int by = by0; by < by1; ++by) {
    std::uint8_t* __restrict p = canvas.rows[sy + by] + static_cast<std::ptrdiff_t>(sx + bx0) * 3;
    const std::size_t from = (static_cast<std::size_t>(by) * brush.width + bx0) * 3;
    const std::uint8_t* __restrict col = brush.colour.data() + from;
    const std::uint8_t* __restrict al = brush.alpha.data() + from;
    // Both blends stay within 16 bits (at most 255 x 255), so the loop runs on 16-bit lanes.
    for (int i = 0; i < bytes; ++i) {
      const std::uint16_t v = p[i], a = al[i];
      const std::uint16_t c = Div255(static_cast<std::uint16_t>((255 - a) * v + col[i] * a));
      p[i] = static_cast<std::uint8_t>(Div255(static_cast<std::uint16_t>(keep * v + o * c)));
    }
  }
}

// How a stroke's direction wanders: when a Random(100) draw exceeds `above`, the drift
// changes by RandomReal * spread - centre.
struct Wander {
  int above;
  double spread;
  double centre;
};
constexpr Wander kUnderpaintingWander{74, 0.003, 0.0015};
constexpr Wander kGuardedWander{80, 0.003, 0.0015};
constexpr Wander kFreeWander{85, 0.002, 0.001};

// Stamps n + 1 times from (x, y); each step is measured along the current direction from the
// start, so the stroke bends as its direction drifts.
void StrokePath(Surface& canvas, const WorkingBrush& brush, int x, int y, float a, float d, int n,
                Wander wander, int opacity) {
  for (int t = 0; t <= n; ++t) {
    const int sx = x + Floor(t * std::cos(static_cast<double>(a)));
    const int sy = y + Floor(t * std::sin(static_cast<double>(a)));
    if (Random(100) > wander.above) d = static_cast<float>(d + RandomReal() * wander.spread - wander.centre);
    a = static_cast<float>(static_cast<double>(a) + d);
    Stamp(canvas, brush, sx, sy, opacity);
  }
}

inline std::uint32_t RowError(const std::uint8_t* c, const std::uint8_t* s, int bytes) {
  std::uint32_t sum = 0;
  for (int i = 0; i < bytes; ++i) sum += static_cast<std::uint32_t>(std::abs(c[i] - s[i]));
  return sum;
}

// 32 times the summed channel differences of canvas and source over the closed box.
std::int64_t BoxError(const Surface& canvas, const std::vector<const std::uint8_t*>& srcRows, int x0, int y0,
                      int x1, int y1) {
  std::int64_t sum = 0;
  const int bytes = (x1 - x0 + 1) * 3;
  for (int y = y0; y <= y1; ++y) sum += RowError(canvas.rows[y] + x0 * 3, srcRows[y] + x0 * 3, bytes);
  return 32 * sum;
}

// The canvas rectangle (x0, y0, x1, y1), right column and bottom row excluded.
void CopyBox(const Surface& from, Surface& to, int x0, int y0, int x1, int y1) {
  if (x1 <= x0) return;
  const std::size_t bytes = static_cast<std::size_t>(x1 - x0) * 3;
  for (int y = y0; y < y1; ++y) std::memcpy(to.rows[y] + x0 * 3, from.rows[y] + x0 * 3, bytes);
}

class BrushSimPainter {
 public:
  BrushSimPainter(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int tb1, int tb2, int tb5, int tb3,
                  int tb4)
      : ctx_(ctx),
        src_(src),
        dst_(dst),
        w_(src.Width()),
        h_(src.Height()),
        tb5_(tb5),
        tb3_(tb3),
        tb4_(tb4),
        strokeDivisor_(28 - tb1 / 10),
        margin_(tb1 / 4),
        skipLimit_(255 - tb2),
        density_(tb2 / 25 + 1),
        accept_(static_cast<float>(1.0 + tb5 / 4000.0)) {}

  void Run();

 private:
  bool Underpaint();
  bool StrokePasses();
  // One stroke attempt of pass k; false when a cancel request ends the painting.
  bool Attempt(int k, bool guarded);
  void ShowProgress(int k);

  EffectContext& ctx_;
  const Bitmap& src_;
  Bitmap& dst_;
  const int w_, h_;
  const int tb5_, tb3_, tb4_;
  const int strokeDivisor_, margin_, skipLimit_, density_;
  const float accept_;
  bool preview_ = false;
  bool drawsIntoResult_ = false;

  GradientField field_;
  WorkingBrush brush_;
  std::vector<const std::uint8_t*> srcRows_;
  Bitmap work_;
  std::unique_ptr<Surface> dstSurface_, workSurface_;
};

void BrushSimPainter::Run() {
  RandSeed = 1969;
  preview_ = ctx_.PreviewMode();
  drawsIntoResult_ = ctx_.Form1.Running && !ctx_.Form1.RetouchMode;
  if (preview_) {
    StartPreviewOnWhite(ctx_);
  } else {
    ReportProgress(ctx_, 0, 100, 1, 1);
  }
  dst_.SetPixelFormat(PixelFormat::pf24bit);
  dst_.SetSize(w_, h_);
  dst_.Fill(clWhite);
  // A picture without pixels has nowhere to put a stroke.
  if (w_ == 0 || h_ == 0) {
    if (!preview_) ReportProgress(ctx_, 101, 100, 1, 1);
    return;
  }

  srcRows_.resize(h_);
  for (int y = 0; y < h_; ++y) srcRows_[y] = src_.ScanLine(y);
  field_ = ComputeGradientField(src_);

  if (!Underpaint() || !StrokePasses()) {
    ReportProgress(ctx_, 101, 100, 1, 1);
    return;
  }
  field_ = GradientField();
  workSurface_.reset();
  work_ = Bitmap();
  Sharpen(dst_);
  AdjustSaturation(ctx_, dst_, (tb3_ - 128) * 100 / 128);
  if (!preview_) ReportProgress(ctx_, 101, 100, 1, 1);
}

// The coarse first coat: one stroke of the largest brush from each cell of a half-size
// canvas, which is then stretched over the painting.
bool BrushSimPainter::Underpaint() {
  const int hw = w_ / 2, hh = h_ / 2;
  Bitmap half(hw, hh);
  Surface canvas(half);
  brush_.Load(ctx_.Picture(RepositoryPicture::PaintBrushSim));
  const int bw = brush_.width, bh = brush_.height;
  Bitmap& result = ctx_.Form1.Image2();

  for (int j = 0; j <= hh / kCellSize; ++j) {
    if (j % 4 == 0 && !preview_) {
      if (j % 8 == 0 && drawsIntoResult_) {
        result.canvas().StretchDraw({0, 0, w_, h_}, half);
        ctx_.Form1.RefreshImage2();
      }
      ctx_.ProcessMessages();
    }
    for (int i = 0; i <= hw / kCellSize; ++i) {
      const int x = kCellSize * i, y = kCellSize * j;
      if (ctx_.CancelRequested()) return false;

      const int centreX = x + bw / 2, centreY = y + bh / 2;
      if (centreX <= hw - 1 && centreY <= hh - 1) {
        const std::uint8_t* s = srcRows_[2 * centreY] + 2 * centreX * 3;
        for (int by = 0; by < bh; ++by)
          for (int bx = 0; bx < bw; ++bx) {
            const int noise = Random(bx + by) % 3 == 0 ? -Random(10) : 15;
            std::uint8_t* c = brush_.ColourAt(bx, by);
            for (int k = 0; k < 3; ++k) c[k] = static_cast<std::uint8_t>(ClampByte(s[k] + noise));
          }
      }

      // The field is read at half-canvas coordinates, although it holds the full picture's.
      const int ix = bw / 2 + x / 2, iy = bh / 2 + y / 2;
      float a;
      if (1 < ix && ix < hw - 1 && 1 < iy && iy < hh - 1)
        a = field_.At(ix, iy).Angle;
      else
        a = static_cast<float>(RandomReal() * 6.28);
      const float d = static_cast<float>(RandomReal() * 0.005 - 0.0025);
      const int opacity = Random(tb4_ / 10) + 15;
      int n = Random((hw + hh) / 128);
      n += Random(20) + 10;
      StrokePath(canvas, brush_, x, y, a, d, n, kUnderpaintingWander, opacity);
      ctx_.ProcessMessages();
    }
  }

  dst_.canvas().StretchDraw({0, 0, w_, h_}, half);
  if (!preview_) {
    if (drawsIntoResult_) {
      result.canvas().Draw(0, 0, dst_);
      ctx_.Form1.RefreshImage2();
    }
    ctx_.ProcessMessages();
  }
  work_ = dst_;
  dstSurface_ = std::make_unique<Surface>(dst_);
  workSurface_ = std::make_unique<Surface>(work_);
  return true;
}

bool BrushSimPainter::StrokePasses() {
  const std::int64_t area = static_cast<std::int64_t>(w_) * h_;
  std::int64_t multiplier = 1;
  bool guarded = false;
  for (int k = 0; k <= kPasses; ++k) {
    const std::int64_t count = area * density_ / 40000 * multiplier;
    for (std::int64_t l = 0; l <= count; ++l) {
      if (l % 25 == 0) ctx_.ProcessMessages();
      if (l == 0) {
        if (k == kGuardFrom) guarded = true;
        if (k == kMediumFrom) brush_.Load(ctx_.Picture(RepositoryPicture::PaintBrushSim2));
        if (k == kSmallFrom) {
          multiplier = 8;
          brush_.Load(ctx_.Picture(RepositoryPicture::PaintBrushSim3));
        }
      }
      if (!Attempt(k, guarded)) return false;
      if (l == 0 && (k < 5 || k % 5 == 0)) ShowProgress(k);
    }
  }
  return true;
}

bool BrushSimPainter::Attempt(int k, bool guarded) {
  const int bw = brush_.width, bh = brush_.height;
  const int px = Random(w_ - 1) - bw / 2;
  const int py = Random(h_ - 1) - bh / 2;
  const int cx = px + bw / 2, cy = py + bh / 2;
  if (Random(290) < skipLimit_) return true;
  // Later passes go mostly where the picture has edges.
  if (k > kMediumFrom && field_.At(cx, cy).Magnitude < Random(k / 4)) return true;

  float a;
  if (cx < w_ - 1 && cy < h_ - 1)
    a = field_.At(cx, cy).Angle;
  else
    a = static_cast<float>(RandomReal() * 6.28);
  const int mode = Random(100) < 70 ? -50 : 100;

  // Each brush pixel over the canvas takes either the stroke's centre colour or the colour
  // under it, with a little noise; more of them take the centre colour as abstraction rises.
  const std::uint8_t* centre = srcRows_[cy] + cx * 3;
  const int flatBelow = tb5_ / 5 + 80;
  for (int by = 0; by < bh; ++by) {
    const int y = py + by;
    if (y < 0 || y >= h_) continue;
    for (int bx = 0; bx < bw; ++bx) {
      const int x = px + bx;
      if (x < 0 || x >= w_) continue;
      const int noise = Random(bx + by) % 3 == 0 ? -Random(20) : 25;
      const std::uint8_t* from = Random(150) + mode < flatBelow ? centre : srcRows_[y] + x * 3;
      std::uint8_t* c = brush_.ColourAt(bx, by);
      for (int ch = 0; ch < 3; ++ch) c[ch] = static_cast<std::uint8_t>(ClampByte(from[ch] + noise));
    }
  }

  const float d = static_cast<float>(RandomReal() * 0.009 - 0.0045);
  const int magnitude = field_.At(cx, cy).Magnitude;
  const int r = std::min(Random((kPasses - k) / strokeDivisor_), 150);
  const int n = std::max(r + 2 * magnitude / strokeDivisor_, 10);

  Surface& dst = *dstSurface_;
  Surface& work = *workSurface_;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::int64_t before = 0;
  if (guarded) {
    const int ex = px + Floor(n * std::cos(static_cast<double>(a)));
    const int ey = py + Floor(n * std::sin(static_cast<double>(a)));
    auto fit = [](int v, int size) { return v < 0 ? 0 : (v >= size ? size - 1 : v); };
    x0 = fit(std::min(px, ex) - bw - margin_, w_);
    x1 = fit(std::max(px, ex) + bw + margin_, w_);
    y0 = fit(std::min(py, ey) - bh - margin_, h_);
    y1 = fit(std::max(py, ey) + bh + margin_, h_);
    CopyBox(dst, work, x0, y0, x1, y1);
    before = BoxError(dst, srcRows_, x0, y0, x1, y1);
  }

  const int opacity = Random(tb4_ / 4 + k / 30) + tb4_ / 25;
  if (guarded) {
    StrokePath(work, brush_, px, py, a, d, n, kGuardedWander, opacity);
    const std::int64_t after = BoxError(work, srcRows_, x0, y0, x1, y1);
    if (static_cast<double>(before) > static_cast<double>(after) * static_cast<double>(accept_))
      CopyBox(work, dst, x0, y0, x1, y1);
  } else {
    StrokePath(dst, brush_, px, py, a, d, n, kFreeWander, opacity);
  }
  return !ctx_.CancelRequested();
}

void BrushSimPainter::ShowProgress(int k) {
  if (!preview_) {
    if ((k < 5 || k % 10 == 0) && drawsIntoResult_) {
      ctx_.Form1.Image2().canvas().Draw(0, 0, dst_);
      ctx_.Form1.RefreshImage2();
    }
    ReportProgress(ctx_, k, kPasses, 1, 1);
  } else {
    if (k % 10 == 0) ShowInPreview(ctx_, dst_);
    DrawPreviewProgress(ctx_, k * 200 / kPasses);
  }
  ctx_.ProcessMessages();
}

}  // namespace

GradientField ComputeGradientField(const Bitmap& src) {
  GradientField field;
  field.width = src.Width();
  field.height = src.Height();
  field.entries.assign(static_cast<std::size_t>(field.width) * field.height, TVector{});
  const int bpp = src.BytesPerPixel();
  for (int y = 1; y + 1 < field.height; ++y) {
    const std::uint8_t* above = src.ScanLine(y - 1);
    const std::uint8_t* row = src.ScanLine(y);
    const std::uint8_t* below = src.ScanLine(y + 1);
    TVector* out = field.entries.data() + static_cast<std::size_t>(y) * field.width;
    for (int x = 1; x + 1 < field.width; ++x) {
      const int l = (x - 1) * bpp, m = x * bpp, r = (x + 1) * bpp;
      // The largest channel value of each, by sign, not by size.
      int gyMax = INT_MIN, gxMax = INT_MIN;
      for (int c = 0; c < 3; ++c) {
        const int gy = 3 * above[l + c] + 10 * above[m + c] + 3 * above[r + c] - 3 * below[l + c] -
                       10 * below[m + c] - 3 * below[r + c];
        const int gx = 3 * above[l + c] - 3 * above[r + c] + 10 * row[l + c] - 10 * row[r + c] +
                       3 * below[l + c] - 3 * below[r + c];
        gyMax = std::max(gyMax, gy);
        gxMax = std::max(gxMax, gx);
      }
      TVector& v = out[x];
      v.Magnitude = (std::abs(gxMax) + std::abs(gyMax)) / 32;
      if (v.Magnitude == 0)
        v.Angle = static_cast<float>(Random(628) / 1000.0);
      else
        v.Angle = static_cast<float>(
            static_cast<double>(ArcTan2(static_cast<float>(gyMax), static_cast<float>(gxMax))) + 1.5707);
    }
  }
  return field;
}

void StampBrush(Bitmap& canvas, const Bitmap& brush, int sx, int sy, int opacity) {
  WorkingBrush working;
  working.Load(brush);
  Surface surface(canvas);
  Stamp(surface, working, sx, sy, opacity);
}

void PaintBrushSimStrokes(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int tb1, int tb2, int tb5,
                          int tb3, int tb4) {
  Bitmap copy;
  BrushSimPainter(ctx, As24Bit(src, copy), dst, tb1, tb2, tb5, tb3, tb4).Run();
}

}  // namespace limnara
