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
void SumThreeRows(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c, std::uint16_t* out,
                  int n) {
  for (int i = 0; i < n; ++i) out[i] = static_cast<std::uint16_t>(a[i] + b[i] + c[i]);
}

// s div 9 for s up to 9 x 255 and s div 3 for s up to 3 x 255 as a multiply and a shift, exact
// over those ranges (checked for every value); it keeps the loops in 16-bit lanes.
inline std::uint16_t Div9(std::uint16_t s) {
  return static_cast<std::uint16_t>((static_cast<std::uint32_t>(s) * 7282u) >> 16);
}
inline std::uint16_t Div3(std::uint16_t s) {
  return static_cast<std::uint16_t>((static_cast<std::uint32_t>(s) * 21846u) >> 16);
}

// Truncating division by a fixed divisor through a 64-bit reciprocal, exact for dividends of
// magnitude below 2^16 (a channel difference times a weight of at most 255) and any divisor.
class ExactDivision {
 public:
  explicit ExactDivision(std::int64_t divisor)
      : negative_(divisor < 0),
        reciprocal_((std::uint64_t{1} << 32) / static_cast<std::uint64_t>(divisor < 0 ? -divisor : divisor) +
                    1) {}
  int operator()(int p) const {
    const std::uint64_t n = static_cast<std::uint64_t>(p < 0 ? -p : p);
    const int q = static_cast<int>((n * reciprocal_) >> 32);
    return (p < 0) != negative_ ? -q : q;
  }

 private:
  bool negative_;
  std::uint64_t reciprocal_;
};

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
      // From -255 to 1,275: 16-bit lanes hold every step.
      const std::int16_t n8 = static_cast<std::int16_t>(col[i - 3] + col[i] + col[i + 3] - here[i]);
      std::int16_t v = static_cast<std::int16_t>(5 * here[i] - (n8 >> 3));
      if (v < 0) v = 0;
      v = static_cast<std::int16_t>(v >> 2);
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
    for (int i = 3; i < n - 3; ++i)
      out[i] =
          static_cast<std::uint8_t>(Div3(static_cast<std::uint16_t>(orig[i - 3] + orig[i] + orig[i + 3])));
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
      const std::uint16_t s9 = static_cast<std::uint16_t>(col[i - 3] + col[i] + col[i + 3]);
      out[i] = static_cast<std::uint8_t>(Div3(static_cast<std::uint16_t>(here[i] + 2 * Div9(s9))));
    }
    // First and last column: three-tap means down the column (one column when w is 1).
    for (int i = 0; i < 3; ++i) out[i] = static_cast<std::uint8_t>(Div3(col[i]));
    for (int i = n - 3; i < n; ++i) out[i] = static_cast<std::uint8_t>(Div3(col[i]));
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
    for (int i = 3; i < n - 3; ++i)
      out[i] = static_cast<std::uint8_t>(Div9(static_cast<std::uint16_t>(col[i - 3] + col[i] + col[i + 3])));
  }
}

void SharpenAdaptive(const Bitmap& src, Bitmap& dst, int strength) {
  const int w = src.Width(), h = src.Height();
  if (w < 5 || h < 5) return;
  const std::int64_t divisor = 256 - static_cast<std::int64_t>(strength);
  // A strength of 256 has no defined amount: the picture is left as it is.
  if (divisor == 0) return;
  const ExactDivision byDivisor(divisor);
  const bool inPlace = &src == &dst;
  // Dst is meant to be at least src's size; a smaller one is written only where it has pixels.
  const int yEnd = std::min(h - 2, dst.Height()), xEnd = std::min(w - 2, dst.Width());
  const int n = w * 3;
  // The 16 cells of a window are columns x - 2, x - 1, x + 1 and x + 2 over rows y - 2 to y + 2,
  // each less its cell on the diagonal (x + d, y + d). All of them but the two cells left of the
  // pixel on its own row are known before the row is walked; in place, those two hold the values
  // just written (as the rows above do), so they join the sum during the walk.
  std::vector<std::int16_t> four(n), known(n);
  for (int y = 2; y < yEnd; ++y) {
    const std::uint8_t* r2 = src.ScanLine(y - 2);
    const std::uint8_t* r1 = src.ScanLine(y - 1);
    const std::uint8_t* here = src.ScanLine(y);
    const std::uint8_t* b1 = src.ScanLine(y + 1);
    const std::uint8_t* b2 = src.ScanLine(y + 2);
    for (int i = 0; i < n; ++i) four[i] = static_cast<std::int16_t>(r2[i] + r1[i] + b1[i] + b2[i]);
    for (int i = 6; i < n - 6; ++i)
      known[i] = static_cast<std::int16_t>(four[i - 6] + four[i - 3] + four[i + 3] + four[i + 6] - r2[i - 6] -
                                           r1[i - 3] - b1[i + 3] - b2[i + 6] + here[i + 3] + here[i + 6]);
    std::uint8_t* out = dst.ScanLine(y);
    int left2[3] = {here[0], here[1], here[2]}, left1[3] = {here[3], here[4], here[5]};
    for (int x = 2; x < xEnd; ++x) {
      const int i = x * 3;
      const int v[3] = {here[i], here[i + 1], here[i + 2]};
      int m[3];
      for (int c = 0; c < 3; ++c) m[c] = (known[i + c] + left2[c] + left1[c]) / 24;
      const int k = std::abs((v[2] - m[2]) + (v[1] - m[1]) + (v[0] - m[0])) / 3;
      for (int c = 0; c < 3; ++c) {
        const int nv = ClampByte(v[c] + byDivisor((v[c] - m[c]) * k));
        out[i + c] = static_cast<std::uint8_t>(nv);
        left2[c] = left1[c];
        left1[c] = inPlace ? nv : v[c];
      }
    }
  }
}

}  // namespace limnara
