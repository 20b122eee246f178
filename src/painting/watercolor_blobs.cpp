#include "painting/watercolor_blobs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/sobel_sketches.h"
#include "gfx/color.h"
#include "gfx/numeric.h"
#include "gfx/random.h"

namespace limnara {

namespace {

constexpr int kRays = 150;
constexpr int kCandidates = 10;

struct Directions {
  std::array<float, kRays> cosA;
  std::array<float, kRays> sinA;
  Directions() {
    for (int i = 0; i < kRays; ++i) {
      const double angle = i * 0.0419;
      cosA[i] = static_cast<float>(std::cos(angle));
      sinA[i] = static_cast<float>(std::sin(angle));
    }
  }
};

inline int Sum3(const std::uint8_t* p) { return p[0] + p[1] + p[2]; }

inline int Distance3(const std::uint8_t* p, int b, int g, int r) {
  return std::abs(p[0] - b) + std::abs(p[1] - g) + std::abs(p[2] - r);
}

// A step of `len` along a ray. The table holds single-precision values; their product with a
// whole number is exact in double precision.
inline int Along(float direction, int len) { return Floor(static_cast<double>(direction) * len); }

struct Box {
  int left;
  int top;
  int right;  // inclusive
  int bottom;
  bool Empty() const { return left > right || top > bottom; }
  void Include(const Box& other) {
    if (other.Empty()) return;
    if (Empty()) {
      *this = other;
      return;
    }
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
  }
};
constexpr Box kNoBox{0, 0, -1, -1};

struct Blob {
  int x = 0;
  int y = 0;
  int r = 0;
  int g = 0;
  int b = 0;
  int diff = 0;
};

class BlobPainter {
 public:
  BlobPainter(const Bitmap& src, Bitmap& dst, Bitmap& sn, int k)
      : src_(src), dst_(dst), sn_(sn), w_(src.Width()), h_(src.Height()), k_(k) {}

  // Up to ten candidates for a seed point; false when none was taken. Within the first
  // sweeps a candidate on painted paper is drawn again up to four times, to cover the white
  // first.
  bool FindSeed(bool whiteFirst, int limit, Blob& blob) {
    if (w_ < 1 || h_ < 1) return false;  // no pixel to start from
    for (int count = 0;;) {
      int x = Random(w_ - 1);
      int y = Random(h_ - 1);
      if (whiteFirst) {
        for (int again = 0; again < 4 && Sum3(Dst(x, y)) < 765; ++again) {
          x = Random(w_ - 1);
          y = Random(h_ - 1);
        }
      }
      const std::uint8_t* s = Src(x, y);
      const std::uint8_t* d = Dst(x, y);
      blob.x = x;
      blob.y = y;
      blob.b = s[0];
      blob.g = s[1];
      blob.r = s[2];
      blob.diff = Distance3(d, blob.b, blob.g, blob.r);
      if (Sum3(d) == 765 && Sum3(s) < 700) return true;
      if (++count == kCandidates) return false;
      if (blob.diff > limit) return true;
    }
  }

  // Casts the rays and returns the bounding box of their samples; the polygon goes to
  // vertices.
  Box CastRays(const Directions& dirs, const Blob& blob, int reach, std::array<TPoint, kRays>& vertices) {
    int minX = w_, minY = h_, maxX = 0, maxY = 0;
    int prev = 0;
    for (int i = 0; i < kRays; ++i) {
      const float ca = dirs.cosA[i], sa = dirs.sinA[i];
      int len = 1;
      int budget = reach;
      while (budget > 0) {
        const int px = blob.x + Along(ca, len), py = blob.y + Along(sa, len);
        if (px < 0 || px >= w_ || py < 0 || py >= h_) break;
        minX = std::min(minX, px);
        minY = std::min(minY, py);
        maxX = std::max(maxX, px);
        maxY = std::max(maxY, py);
        int c = Distance3(Src(px, py), blob.b, blob.g, blob.r) - Distance3(Dst(px, py), blob.b, blob.g, blob.r) / 19;
        if (c > 300)
          c *= 4;
        else if (c > 120)
          c *= 2;
        budget -= c * k_;
        ++len;
      }
      if (prev > 0) len = (len * 4 + prev * 7) / 11;
      len = len * (100 - Random(6)) / 100;
      prev = len;
      vertices[i] = {blob.x + Along(ca, len), blob.y + Along(sa, len)};
    }
    return {minX, minY, maxX, maxY};
  }

  // Draws the blob on Sn over a fresh copy of the painting, grains it and blends it into dst.
  void Lay(const Blob& blob, const Box& box, const std::array<TPoint, kRays>& vertices) {
    const int bpp = 3;
    if (!box.Empty()) {
      const std::size_t bytes = static_cast<std::size_t>(box.right - box.left + 1) * bpp;
      for (int y = box.top; y <= box.bottom; ++y) std::memcpy(Sn(box.left, y), Dst(box.left, y), bytes);
    }
    Canvas& c = sn_.canvas();
    const TColor colour = RGB(blob.r, blob.g, blob.b);
    c.Pen.Color = colour;
    c.Pen.Style = PenStyle::psSolid;
    c.Brush.Color = colour;
    c.Brush.Style = BrushStyle::bsSolid;
    c.Polygon(vertices);

    if (std::abs(box.left - box.right) + std::abs(box.top - box.bottom) >= 20) Grain(blob, box);

    const int fade = Random(30 - blob.diff * 30 / 765) + 5;
    if (box.Empty()) return;
    // The box takes one draw per pixel, column by column. Drawn first in that order, they are
    // then used row by row, which walks the pictures along their rows.
    const int bw = box.right - box.left + 1, bh = box.bottom - box.top + 1;
    jitter_.resize(static_cast<std::size_t>(bw) * bh);
    for (std::uint8_t& r : jitter_) r = static_cast<std::uint8_t>(Random(5));
    for (int py = box.top; py <= box.bottom; ++py) {
      const std::int64_t oy = py - blob.y;
      std::uint8_t* d = Dst(box.left, py);
      const std::uint8_t* s = Sn(box.left, py);
      const std::uint8_t* jitter = jitter_.data() + (py - box.top);
      for (int px = box.left; px <= box.right; ++px, d += 3, s += 3, jitter += bh) {
        // Where Sn equals the painting the blend changes nothing.
        if (d[0] == s[0] && d[1] == s[1] && d[2] == s[2]) continue;
        const std::int64_t ox = px - blob.x;
        const int dist = static_cast<int>(std::floor(std::sqrt(static_cast<double>(oy * oy + ox * ox))));
        const int a = ClampInt(fade + dist / 6 + *jitter, 0, 90);
        for (int ch = 0; ch < 3; ++ch) d[ch] = static_cast<std::uint8_t>((a * d[ch] + (100 - a) * s[ch]) / 100);
      }
    }
  }

 private:
  void Grain(const Blob& blob, const Box& box) {
    const int mean = WatercolorTextureTable.Mean();
    for (int py = box.top; py <= box.bottom; ++py) {
      const int ty = py % 767;
      std::uint8_t* s = Sn(box.left, py);
      int tx = (box.left + blob.r) % 1023;
      for (int px = box.left; px <= box.right; ++px, s += 3, tx = tx == 1022 ? 0 : tx + 1) {
        if (s[0] != blob.b || s[1] != blob.g || s[2] != blob.r) continue;
        const int t = WatercolorTextureTable.At(tx, ty);
        const int delta = (mean - t) * 64 / 255;
        s[0] = static_cast<std::uint8_t>(ClampByte(blob.b + delta));
        s[1] = static_cast<std::uint8_t>(ClampByte(blob.g + delta));
        s[2] = static_cast<std::uint8_t>(ClampByte(blob.r + delta));
      }
    }
  }

  const std::uint8_t* Src(int x, int y) const { return src_.ScanLine(y) + x * 3; }
  std::uint8_t* Dst(int x, int y) { return dst_.ScanLine(y) + x * 3; }
  std::uint8_t* Sn(int x, int y) { return sn_.ScanLine(y) + x * 3; }

  const Bitmap& src_;
  Bitmap& dst_;
  Bitmap& sn_;
  int w_;
  int h_;
  int k_;
  std::vector<std::uint8_t> jitter_;
};

// Lightens through the luminance, more where a colour is dull, and adds a little brightness.
// Every pixel goes through the conversion and back, which by itself can move a channel.
void LiftLights(Bitmap& dst, int tb4) {
  const int divisor = (255 - tb4) * 32 + 2;
  const int added = tb4 / 5;
  // The result depends on the colour alone: a small cache of the last colour seen at each slot.
  constexpr std::size_t kSlots = 1u << 16;
  std::vector<std::uint32_t> keys(kSlots, 0xFFFFFFFFu), values(kSlots);
  for (int y = 0; y < dst.Height(); ++y) {
    std::uint8_t* p = dst.ScanLine(y);
    for (int x = 0; x < dst.Width(); ++x, p += 3) {
      const std::uint32_t key = p[0] | (p[1] << 8) | (p[2] << 16);
      const std::size_t slot = (key * 2654435761u) >> 16;
      if (keys[slot] != key) {
        int hue = 0, lum = 0, sat = 0;
        ColorRGBToHLS(RGB(p[2], p[1], p[0]), hue, lum, sat);
        if (tb4 > 0) {
          const int t = std::max(((240 - sat) * 2 + (lum - 128) / 2) * 255 / divisor, 0);
          lum = std::min(lum + t, 240);
        }
        const TColor back = ColorHLSToRGB(hue, lum, sat);
        keys[slot] = key;
        values[slot] = static_cast<std::uint32_t>(std::min(GetBValue(back) + added, 255)) |
                       static_cast<std::uint32_t>(std::min(GetGValue(back) + added, 255)) << 8 |
                       static_cast<std::uint32_t>(std::min(GetRValue(back) + added, 255)) << 16;
      }
      const std::uint32_t v = values[slot];
      p[0] = static_cast<std::uint8_t>(v);
      p[1] = static_cast<std::uint8_t>(v >> 8);
      p[2] = static_cast<std::uint8_t>(v >> 16);
    }
  }
}

// Lays the pencil hatching over the painting as a multiply of strength tb3; the last column
// and row are left out.
void BlendOutline(Bitmap& dst, const Bitmap& outline, int tb3) {
  for (int y = 0; y <= dst.Height() - 2; ++y) {
    std::uint8_t* d = dst.ScanLine(y);
    const std::uint8_t* o = outline.ScanLine(y);
    for (int x = 0; x <= dst.Width() - 2; ++x, d += 3, o += 3) {
      const int g = (std::max<int>(o[0], 20) + std::max<int>(o[1], 20) + std::max<int>(o[2], 20)) / 3;
      for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>((d[c] * (255 - tb3) + tb3 * (d[c] * g / 255)) / 255);
    }
  }
}

void DrawDoubleFrame(Canvas& c) {
  c.Pen.Color = clBlack;
  c.MoveTo(0, 0);
  c.LineTo(199, 0);
  c.LineTo(199, 199);
  c.LineTo(0, 199);
  c.LineTo(0, 0);
  c.MoveTo(1, 1);
  c.LineTo(198, 1);
  c.LineTo(198, 198);
  c.LineTo(1, 198);
  c.LineTo(1, 1);
}

}  // namespace

void WatercolorBlobs(EffectContext& ctx, const Bitmap& srcIn, Bitmap& dst, int tb1, int tb2, int tb5, int tb3,
                     int tb4) {
  const int k = (255 - tb2) / 20 + 1;
  ctx.Form4.SetEffect(TEffectKind::Painting9);

  Bitmap converted;
  const Bitmap& src = As24Bit(srcIn, converted);
  const int w = src.Width(), h = src.Height();
  if (dst.Format() != PixelFormat::pf24bit) dst.SetPixelFormat(PixelFormat::pf24bit);
  dst.SetSize(w, h);
  dst.canvas().Brush.Color = clWhite;
  dst.canvas().Brush.Style = BrushStyle::bsSolid;
  dst.canvas().FillRect({0, 0, w, h});

  const bool preview = ctx.PreviewMode();
  Canvas& previewCanvas = ctx.Form4.Image2().canvas();
  StartPreviewOnWhite(ctx);

  RandSeed = 1969;
  const Directions dirs;

  Bitmap sn(dst);
  ReportProgress(ctx, 0, 100, 1, 2);

  Bitmap outline(w, h);
  if (tb3 > 0) DrawSobelHatching(ctx, src, outline, 50 - tb3 / 8, 210, 15);
  ctx.ProcessMessages();

  const int perSweep = static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(w) * h / 40000, 1, 100));
  const int lastSweep = tb1 * 75;
  const int whiteFirstSweeps = tb1 * 12;
  const int spread = 105 - tb5;

  BlobPainter painter(src, dst, sn, k);
  std::array<TPoint, kRays> vertices;
  // What the result pane has not seen yet: all of it at first, then the boxes of new blobs.
  Box unshown{0, 0, w - 1, h - 1};

  for (int j = 0; j <= lastSweep; ++j) {
    const int reach = (185000 - 2 * j) / 100;
    for (int n = 0; n <= perSweep; ++n) {
      const int limit = Random(spread * 6) + spread * 2;
      Blob blob;
      if (painter.FindSeed(j < whiteFirstSweeps, limit, blob)) {
        const Box box = painter.CastRays(dirs, blob, reach, vertices);
        painter.Lay(blob, box, vertices);
        unshown.Include(box);
      }

      if (j % 25 == 0) {
        ReportProgress(ctx, j, tb1 * 100, 2, 2);
        ctx.ProcessMessages();
        if (j % 50 == 0 && !ctx.Form1.RetouchMode) {
          if (!preview) {
            if (ctx.Form1.Running && !unshown.Empty()) {
              ctx.Form1.Image2().canvas().BitBlt(unshown.left, unshown.top, unshown.right - unshown.left + 1,
                                                 unshown.bottom - unshown.top + 1, dst, unshown.left, unshown.top);
              unshown = kNoBox;
            }
            ctx.Form1.RefreshImage2();
          } else {
            ShowInPreview(ctx, dst);
            DrawDoubleFrame(previewCanvas);
            ctx.Form4.RefreshImage2();
          }
        }
      }

      if (ctx.CancelRequested()) {
        ReportProgress(ctx, 101, 100, 2, 2);
        return;
      }
    }
  }
  sn = Bitmap();

  LiftLights(dst, tb4);
  // Without edge intensity the blend weight is 0 and the outline changes nothing.
  if (tb3 != 0) BlendOutline(dst, outline, tb3);
  outline = Bitmap();
  ReportProgress(ctx, 101, 100, 2, 2);
  ctx.Form1.RefreshImage2();
}

}  // namespace limnara
