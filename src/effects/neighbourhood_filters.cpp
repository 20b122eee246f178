#include "effects/neighbourhood_filters.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "gfx/numeric.h"

namespace limnara {

namespace {

// Every pixel of the small filters is computed from the unchanged picture. Only two rows are
// needed that way: the row above, already overwritten, and the row being written; the row below
// is still untouched. Keeping those two as copies gives the same result as a copy of the whole
// picture at a fraction of its memory.
class RowCopies {
 public:
  RowCopies(const Bitmap& bmp, int rowBytes) : bytes_(rowBytes), above_(rowBytes), here_(rowBytes) {
    std::memcpy(here_.data(), bmp.ScanLine(0), rowBytes);
  }
  // Moves on to row y, whose pixels are about to be replaced.
  void Advance(const Bitmap& bmp, int y) {
    std::swap(above_, here_);
    std::memcpy(here_.data(), bmp.ScanLine(y), bytes_);
  }
  const std::uint8_t* Above() const { return above_.data(); }
  const std::uint8_t* Here() const { return here_.data(); }

 private:
  int bytes_;
  std::vector<std::uint8_t> above_, here_;
};

// Column sums of three rows for every byte of a row.
void SumThreeRows(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c, std::uint16_t* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = static_cast<std::uint16_t>(a[i] + b[i] + c[i]);
}

}  // namespace

void Sharpen(Bitmap& bmp) {
  const int w = bmp.Width(), h = bmp.Height();
  if (w < 3 || h < 3) return;
  const int n = w * 3;
  RowCopies rows(bmp, n);
  std::vector<std::uint16_t> col(n);
  for (int y = 1; y < h - 1; ++y) {
    rows.Advance(bmp, y);
    const std::uint8_t* here = rows.Here();
    SumThreeRows(rows.Above(), here, bmp.ScanLine(y + 1), col.data(), n);
    std::uint8_t* out = bmp.ScanLine(y);
    for (int i = 3; i < n - 3; ++i) {
      const int n8 = col[i - 3] + col[i] + col[i + 3] - here[i];
      int v = 5 * here[i] - (n8 >> 3);
      if (v < 0) v = 0;
      v >>= 2;
      out[i] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
    }
  }
}

void Soften(Bitmap& bmp) {
  const int w = bmp.Width(), h = bmp.Height();
  if (w <= 0 || h <= 0) return;
  const int n = w * 3;
  // First and last row: three-tap means along the row, the end pixels kept.
  auto alongRow = [n](const std::uint8_t* orig, std::uint8_t* out) {
    for (int i = 3; i < n - 3; ++i) out[i] = static_cast<std::uint8_t>((orig[i - 3] + orig[i] + orig[i + 3]) / 3);
  };
  RowCopies rows(bmp, n);
  alongRow(rows.Here(), bmp.ScanLine(0));
  std::vector<std::uint16_t> col(n);
  for (int y = 1; y < h - 1; ++y) {
    rows.Advance(bmp, y);
    const std::uint8_t* here = rows.Here();
    SumThreeRows(rows.Above(), here, bmp.ScanLine(y + 1), col.data(), n);
    std::uint8_t* out = bmp.ScanLine(y);
    for (int i = 3; i < n - 3; ++i) {
      const int s9 = col[i - 3] + col[i] + col[i + 3];
      out[i] = static_cast<std::uint8_t>((here[i] + 2 * (s9 / 9)) / 3);
    }
    // First and last column: three-tap means down the column (one column when w is 1).
    for (int i = 0; i < 3; ++i) out[i] = static_cast<std::uint8_t>(col[i] / 3);
    for (int i = n - 3; i < n; ++i) out[i] = static_cast<std::uint8_t>(col[i] / 3);
  }
  if (h >= 2) {
    rows.Advance(bmp, h - 1);
    alongRow(rows.Here(), bmp.ScanLine(h - 1));
  }
}

void BoxBlur(Bitmap& bmp) {
  const int w = bmp.Width(), h = bmp.Height();
  if (w < 3 || h < 3) return;
  const int n = w * 3;
  RowCopies rows(bmp, n);
  std::vector<std::uint16_t> col(n);
  for (int y = 1; y < h - 1; ++y) {
    rows.Advance(bmp, y);
    SumThreeRows(rows.Above(), rows.Here(), bmp.ScanLine(y + 1), col.data(), n);
    std::uint8_t* out = bmp.ScanLine(y);
    for (int i = 3; i < n - 3; ++i) out[i] = static_cast<std::uint8_t>((col[i - 3] + col[i] + col[i + 3]) / 9);
  }
}

void SharpenAdaptive(const Bitmap& src, Bitmap& dst, int strength) {
  const int w = src.Width(), h = src.Height();
  if (w < 5 || h < 5) return;
  const int divisor = 256 - strength;
  // A strength of 256 has no defined amount: the picture is left as it is.
  if (divisor == 0) return;
  const bool inPlace = &src == &dst;
  // Dst is meant to be at least src's size; a smaller one is written only where it has pixels.
  const int yEnd = std::min(h - 2, dst.Height()), xEnd = std::min(w - 2, dst.Width());
  const int n = w * 3;
  // The 16 cells of the window are the four side columns of the 5 x 5 block less one cell of
  // each on the diagonal: column sums of the five rows, minus those four cells. The sums hold
  // the values as they are when read, so in place the pixels already written count with their
  // new values, as a pixel-by-pixel walk over the picture would read them.
  std::vector<int> col(n, 0);
  for (int r = 0; r < 5; ++r) {
    const std::uint8_t* p = src.ScanLine(r);
    for (int i = 0; i < n; ++i) col[i] += p[i];
  }
  for (int y = 2; y < yEnd; ++y) {
    if (y > 2) {
      const std::uint8_t* gone = src.ScanLine(y - 3);
      const std::uint8_t* added = src.ScanLine(y + 2);
      for (int i = 0; i < n; ++i) col[i] += added[i] - gone[i];
    }
    const std::uint8_t* r2 = src.ScanLine(y - 2);
    const std::uint8_t* r1 = src.ScanLine(y - 1);
    const std::uint8_t* here = src.ScanLine(y);
    const std::uint8_t* b1 = src.ScanLine(y + 1);
    const std::uint8_t* b2 = src.ScanLine(y + 2);
    std::uint8_t* out = dst.ScanLine(y);
    for (int x = 2; x < xEnd; ++x) {
      const int i = x * 3;
      int m[3];
      for (int c = 0; c < 3; ++c) {
        const int j = i + c;
        const int s = col[j - 6] + col[j - 3] + col[j + 3] + col[j + 6] - r2[j - 6] - r1[j - 3] - b1[j + 3] - b2[j + 6];
        m[c] = s / 24;
      }
      const int b = here[i], g = here[i + 1], r = here[i + 2];
      const int k = std::abs((r - m[2]) + (g - m[1]) + (b - m[0])) / 3;
      const int v[3] = {b, g, r};
      for (int c = 0; c < 3; ++c) {
        const int nv = ClampByte(v[c] + (v[c] - m[c]) * k / divisor);
        out[i + c] = static_cast<std::uint8_t>(nv);
        if (inPlace) col[i + c] += nv - v[c];
      }
    }
  }
}

}  // namespace limnara
