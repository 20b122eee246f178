#include "effects/neighbourhood_filters.h"

namespace limnara {

void Soften(Bitmap& bmp) {
  const int w = bmp.Width(), h = bmp.Height();
  if (w <= 0 || h <= 0) return;
  const Bitmap copy(bmp);
  auto at = [&](int x, int y, int c) { return static_cast<int>(copy.ScanLine(y)[x * 3 + c]); };
  for (int y = 0; y < h; ++y) {
    std::uint8_t* out = bmp.ScanLine(y);
    const bool edgeRow = y == 0 || y == h - 1;
    for (int x = 0; x < w; ++x) {
      const bool edgeCol = x == 0 || x == w - 1;
      if (edgeRow && edgeCol) continue;
      for (int c = 0; c < 3; ++c) {
        int v;
        if (edgeRow) {
          v = (at(x - 1, y, c) + at(x, y, c) + at(x + 1, y, c)) / 3;
        } else if (edgeCol) {
          v = (at(x, y - 1, c) + at(x, y, c) + at(x, y + 1, c)) / 3;
        } else {
          int s9 = 0;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) s9 += at(x + dx, y + dy, c);
          v = (at(x, y, c) + 2 * (s9 / 9)) / 3;
        }
        out[x * 3 + c] = static_cast<std::uint8_t>(v);
      }
    }
  }
}

void Sharpen(Bitmap& bmp) {
  const int w = bmp.Width(), h = bmp.Height();
  if (w < 3 || h < 3) return;
  const Bitmap copy(bmp);
  for (int y = 1; y < h - 1; ++y) {
    const std::uint8_t* above = copy.ScanLine(y - 1);
    const std::uint8_t* here = copy.ScanLine(y);
    const std::uint8_t* below = copy.ScanLine(y + 1);
    std::uint8_t* out = bmp.ScanLine(y);
    for (int i = 3; i < (w - 1) * 3; ++i) {
      const int n8 = above[i - 3] + above[i] + above[i + 3] + here[i - 3] + here[i + 3] + below[i - 3] + below[i] +
                     below[i + 3];
      int v = 5 * here[i] - (n8 >> 3);
      if (v < 0) v = 0;
      v >>= 2;
      out[i] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
    }
  }
}

void BoxBlur(Bitmap& bmp) {
  const int w = bmp.Width(), h = bmp.Height();
  if (w < 3 || h < 3) return;
  const Bitmap copy(bmp);
  for (int y = 1; y < h - 1; ++y) {
    const std::uint8_t* above = copy.ScanLine(y - 1);
    const std::uint8_t* here = copy.ScanLine(y);
    const std::uint8_t* below = copy.ScanLine(y + 1);
    std::uint8_t* out = bmp.ScanLine(y);
    for (int i = 3; i < (w - 1) * 3; ++i) {
      const int s9 = above[i - 3] + above[i] + above[i + 3] + here[i - 3] + here[i] + here[i + 3] + below[i - 3] +
                     below[i] + below[i + 3];
      out[i] = static_cast<std::uint8_t>(s9 / 9);
    }
  }
}

}  // namespace limnara
