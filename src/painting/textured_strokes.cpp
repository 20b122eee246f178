/*
 * Stamps a brush picture onto a painting as one stroke. Both public stroke functions only pick the
 * picture; the shared helper then stretches a private copy, fades its alpha, turns it, clips it to
 * the canvas and blends it in. The fade must come before the turn, because the turned picture is
 * what gets blended.
 */
#include "painting/textured_strokes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "effects/geometry.h"
#include "gfx/numeric.h"
#include "gfx/random.h"

namespace limnara {

namespace {

void StampBrush(EffectContext& ctx, const Bitmap& brushPicture, double x, double y, double length, double width,
                double angleDeg, Bitmap& dst, int r, int g, int b) {
  // A stroke under one pixel has no stamp, and a brush loaded from a file may be empty; the
  // upper bound keeps a runaway size from reaching the allocator.
  if (!(length >= 1.0 && width >= 1.0 && length <= kMaxPictureSide && width <= kMaxPictureSide)) return;
  if (brushPicture.Empty() || dst.Empty()) return;

  // Resizing converts its source's format in place, so the shared brush picture is copied first.
  Bitmap brush(brushPicture);
  brush.SetPixelFormat(PixelFormat::pf32bit);
  // Both sizes are at least 1 here, NaN having failed the test above, so 7.9 gives 7 and no side
  // is 0.
  Bitmap sized(Floor(length), Floor(width), PixelFormat::pf32bit);
  ResizeNearest32(brush, sized);

  // A slider at 55 keeps 200 of 255, so alpha 128 becomes 100; at 255 the stamp vanishes.
  const int keep = 255 - ctx.TB(3);
  for (int yy = 0; yy < sized.Height(); ++yy) {
    std::uint8_t* row = sized.ScanLine(yy);
    for (int xx = 0; xx < sized.Width(); ++xx) row[xx * 4 + 3] = static_cast<std::uint8_t>(row[xx * 4 + 3] * keep / 255);
  }

  // The unstretched copy is finished with, so brush is reused to receive the turned picture.
  RotateToBoundingBoxAlpha(sized, brush, Floor(angleDeg));
  const Bitmap& turned = brush;

  const int tw = turned.Width(), th = turned.Height();
  const int ox = Floor(x) - tw / 2, oy = Floor(y) - th / 2;
  // With tw 20 and x 5.7, ox is -5 and columns start at 5; a stamp wholly outside leaves an empty
  // range.
  const int x0 = std::max(0, -ox), x1 = std::min(tw, dst.Width() - ox);
  const int y0 = std::max(0, -oy), y1 = std::min(th, dst.Height() - oy);
  const int dbpp = dst.BytesPerPixel();
  const int tint[3] = {b, g, r};
  for (int yy = y0; yy < y1; ++yy) {
    const std::uint8_t* s = turned.ScanLine(yy);
    std::uint8_t* d = dst.ScanLine(oy + yy);
    for (int xx = x0; xx < x1; ++xx) {
      const std::uint8_t* sp = s + xx * 4;
      const int a = sp[3];
      if (a == 0) continue;
      std::uint8_t* dp = d + (ox + xx) * dbpp;
      for (int c = 0; c < 3; ++c) {
        // A black brush pixel takes exactly the stroke colour, lighter ones come out darker.
        const int tinted = (255 - sp[c]) * tint[c] / 255;
        // For example, brush 55 and tint 100 give 78; at alpha 100 over 200 that stores 152.
        dp[c] = static_cast<std::uint8_t>(((255 - a) * dp[c] + tinted * a) / 255);
      }
    }
  }
}

}  // namespace

void ResizeNearest32(Bitmap& src, Bitmap& dst) {
  src.SetPixelFormat(PixelFormat::pf32bit);
  dst.SetPixelFormat(PixelFormat::pf32bit);
  const int sw = src.Width(), sh = src.Height(), dw = dst.Width(), dh = dst.Height();
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  const double xr = static_cast<double>(sw) / dw;
  const double yr = static_cast<double>(sh) / dh;
  for (int y = 0; y < dh; ++y) {
    // Four rows stretched to ten map row 9 to 3.6, hence 3; the cap guards against rounding past
    // the last row.
    const int sy = std::min(Floor(y * yr), sh - 1);
    const std::uint8_t* s = src.ScanLine(sy);
    std::uint8_t* d = dst.ScanLine(y);
    for (int x = 0; x < dw; ++x) std::memcpy(d + x * 4, s + std::min(Floor(x * xr), sw - 1) * 4, 4);
  }
}

void DrawPainting4CustomStroke(EffectContext& ctx, double x, double y, double length, double width,
                               double angleDeg, Bitmap& dst, int r, int g, int b) {
  StampBrush(ctx, ctx.Picture(RepositoryPicture::Painting4Brush), x, y, length, width, angleDeg, dst, r, g, b);
}

void DrawPainting4Stroke(EffectContext& ctx, double x, double y, double length, double width, double angleDeg,
                         Bitmap& dst, int r, int g, int b) {
  static constexpr RepositoryPicture kBrushes[3] = {RepositoryPicture::Painting4Brush1,
                                                    RepositoryPicture::Painting4Brush2,
                                                    RepositoryPicture::Painting4Brush3};
  const int choice = Random(3);
  StampBrush(ctx, ctx.Picture(kBrushes[choice]), x, y, length, width, angleDeg, dst, r, g, b);
}

}  // namespace limnara
