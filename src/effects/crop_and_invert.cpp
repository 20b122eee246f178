#include "effects/geometry.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "gfx/thread_pool.h"

namespace limnara {

void CropBitmap(Bitmap& bmp, int x1, int y1, int x2, int y2) {
  // Sides in 64 bits: corners far apart must not overflow before they are clipped.
  const std::int64_t w = std::llabs(static_cast<std::int64_t>(x2) - x1);
  const std::int64_t h = std::llabs(static_cast<std::int64_t>(y2) - y1);
  // The area starts at (x1, y1) whichever way the corners were given; what lies outside the
  // picture has no pixels to take, so the area is clipped to the picture.
  const std::int64_t left = std::max<std::int64_t>(x1, 0), top = std::max<std::int64_t>(y1, 0);
  const std::int64_t right = std::min<std::int64_t>(x1 + w, bmp.Width());
  const std::int64_t bottom = std::min<std::int64_t>(y1 + h, bmp.Height());
  const int cw = static_cast<int>(std::max<std::int64_t>(0, right - left));
  const int ch = static_cast<int>(std::max<std::int64_t>(0, bottom - top));
  Bitmap cut(cw, ch, PixelFormat::pf24bit);
  cut.canvas().BitBlt(0, 0, cw, ch, bmp, static_cast<int>(left), static_cast<int>(top));
  bmp = std::move(cut);
}

void InvertColors(Bitmap& bmp) {
  const int w = bmp.Width(), h = bmp.Height();
  const int bpp = bmp.BytesPerPixel();
  // Memory-bound: bands of rows on every core.
  ParallelFor(h, RowGrain(w), [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      std::uint8_t* p = bmp.ScanLine(y);
      if (bpp == 3) {
        const int rowBytes = w * 3;
        for (int i = 0; i < rowBytes; ++i) p[i] = static_cast<std::uint8_t>(~p[i]);
        continue;
      }
      // A 32-bit picture keeps its alpha.
      for (int x = 0; x < w; ++x, p += 4) {
        p[0] = static_cast<std::uint8_t>(~p[0]);
        p[1] = static_cast<std::uint8_t>(~p[1]);
        p[2] = static_cast<std::uint8_t>(~p[2]);
      }
    }
  });
}

}  // namespace limnara
