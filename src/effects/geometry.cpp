#include "effects/geometry.h"

#include <cstdint>

#include "gfx/numeric.h"

namespace limnara {

void ResampleBilinear(const Bitmap& src, Bitmap& dst) {
  const int sw = src.Width(), sh = src.Height(), dw = dst.Width(), dh = dst.Height();
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  const int stepX = ((sw - 1) << 15) / dw;
  const int stepY = ((sh - 1) << 15) / dh;
  const int sb = src.BytesPerPixel(), db = dst.BytesPerPixel();
  int fy = 0;
  for (int r = 0; r < dh; ++r, fy += stepY) {
    const int upper = fy >> 15;
    const int lower = (fy >> 16) < sh - 1 && upper + 1 < sh ? upper + 1 : upper;
    const std::uint8_t* u = src.ScanLine(upper);
    const std::uint8_t* l = src.ScanLine(lower);
    const int ly = fy & 0x7FFF;
    std::uint8_t* out = dst.ScanLine(r);
    int fx = 0;
    for (int i = 0; i < dw; ++i, fx += stepX) {
      const int x0 = fx >> 15;
      // A one-pixel-wide source has no right neighbour: it reads its own column.
      const int x1 = x0 + 1 < sw ? x0 + 1 : x0;
      const int lx = fx & 0x7FFF;
      const int wUR = (lx * (32768 - ly)) >> 15;
      const int wUL = 32768 - ly - wUR;
      const int wLR = (lx * ly) >> 15;
      const int wLL = ly - wLR;
      for (int c = 0; c < 3; ++c)
        out[i * db + c] = static_cast<std::uint8_t>(
            (wUL * u[x0 * sb + c] + wUR * u[x1 * sb + c] + wLL * l[x0 * sb + c] + wLR * l[x1 * sb + c]) >> 15);
    }
  }
}

void ResizeBilinear(Bitmap& src, Bitmap& dst) {
  src.SetPixelFormat(PixelFormat::pf24bit);
  ResizeBilinear(static_cast<const Bitmap&>(src), dst);
}

void ResizeBilinear(const Bitmap& src, Bitmap& dst) {
  dst.SetPixelFormat(PixelFormat::pf24bit);
  const int sw = src.Width(), sh = src.Height(), dw = dst.Width(), dh = dst.Height();
  if (sw == dw && sh == dh) {
    dst.Assign(src);
    dst.SetPixelFormat(PixelFormat::pf24bit);
    return;
  }
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  const int stepX = MulDiv(sw - 1, 65536, dw);
  const int stepY = MulDiv(sh - 1, 65536, dh);
  const int sb = src.BytesPerPixel();
  std::int64_t fy = 0;
  for (int r = 0; r < dh; ++r, fy += stepY) {
    const int upper = static_cast<int>(fy >> 16) < sh ? static_cast<int>(fy >> 16) : sh - 1;
    const int lower = upper < sh - 1 ? upper + 1 : upper;
    const std::uint8_t* u = src.ScanLine(upper);
    const std::uint8_t* l = src.ScanLine(lower);
    const std::int64_t wU = 65536 - (fy & 0xFFFF);
    const std::int64_t wD = (fy & 0xFFFF) + 1;
    std::uint8_t* out = dst.ScanLine(r);
    std::int64_t fx = 0;
    for (int i = 0; i < dw; ++i, fx += stepX) {
      int x0 = static_cast<int>(fx >> 16);
      if (x0 > sw - 1) x0 = sw - 1;
      // The rounded step can reach the last column: it then reads that column twice.
      const int x1 = x0 + 1 < sw ? x0 + 1 : x0;
      const int f = static_cast<int>(fx & 0xFFFF);
      const std::int64_t a = MulDiv(f, static_cast<int>(wU), 65536);
      const std::int64_t b = MulDiv(f, static_cast<int>(wD), 65536);
      const std::int64_t wUL = wU - a, wUR = a, wLL = wD - b, wLR = b;
      for (int c = 0; c < 3; ++c)
        out[i * 3 + c] = static_cast<std::uint8_t>(
            (wUL * u[x0 * sb + c] + wUR * u[x1 * sb + c] + wLL * l[x0 * sb + c] + wLR * l[x1 * sb + c]) >> 16);
    }
  }
}

}  // namespace limnara
