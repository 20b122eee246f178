#include "effects/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include "effects/effect_runtime.h"
#include "gfx/numeric.h"
#include "gfx/thread_pool.h"
#include "gfx/wide_lanes.h"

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

namespace {

// The two source rows of a target row of a bilinear scaling and their weights.
struct BilinearRow {
  const std::uint8_t* upper;
  const std::uint8_t* lower;
  std::uint32_t wUpper, wLower;
};

// Per source byte of a row pair (blue-green-red): wUpper U0 + wLower L0, and the steps to the
// right neighbour U1 - U0 and L1 - L0 (0 in the last column, its own neighbour).
LIMNARA_WIDE_LANES void SourceColumnTerms(const std::uint8_t* __restrict u, const std::uint8_t* __restrict l, int bytes,
                                          std::uint32_t wUpper, std::uint32_t wLower, int* __restrict base,
                                          int* __restrict up, int* __restrict down) {
  for (int p = 0; p < bytes; ++p) base[p] = static_cast<int>(wUpper * u[p] + wLower * l[p]);
  for (int p = 0; p + 3 < bytes; ++p) {
    up[p] = u[p + 3] - u[p];
    down[p] = l[p + 3] - l[p];
  }
  for (int p = std::max(bytes - 3, 0); p < bytes; ++p) up[p] = down[p] = 0;
}

// One target row, byte by byte: the right-hand weights a = (f wUpper + half) >> shift and
// b = (f wLower + half) >> shift of the byte's column fraction f, then
// (base + a up + b down) >> shift of its source byte's terms.
LIMNARA_WIDE_LANES void ScaleRow(const int* __restrict base, const int* __restrict up, const int* __restrict down,
                                 const int* __restrict sourceByte, const std::uint32_t* __restrict frac,
                                 std::uint32_t wUpper, std::uint32_t wLower, std::uint32_t half, int shift,
                                 std::uint8_t* __restrict out, int bytes) {
  for (int q = 0; q < bytes; ++q) {
    const std::uint32_t f = frac[q];
    const int a = static_cast<int>((f * wUpper + half) >> shift);
    const int b = static_cast<int>((f * wLower + half) >> shift);
    const int k = sourceByte[q];
    out[q] = static_cast<std::uint8_t>((base[k] + a * up[k] + b * down[k]) >> shift);
  }
}

// The same row when shrinking, where few target pixels share a source pixel: each reads its
// own four source pixels, k and its right neighbour n (k itself in the last column), with one
// pair of right-hand weights for its three channels.
void ScaleRowDirect(const std::uint8_t* u, const std::uint8_t* l, const int* sourceByte, const int* neighbour,
                    const std::uint32_t* frac, std::uint32_t wUpper, std::uint32_t wLower, std::uint32_t half,
                    int shift, std::uint8_t* out, int pixels) {
  for (int i = 0; i < pixels; ++i, out += 3) {
    const std::uint32_t f = frac[i * 3];
    const int a = static_cast<int>((f * wUpper + half) >> shift);
    const int b = static_cast<int>((f * wLower + half) >> shift);
    const int k = sourceByte[i * 3], n = neighbour[i * 3];
    for (int c = 0; c < 3; ++c) {
      const int base = static_cast<int>(wUpper * u[k + c] + wLower * l[k + c]);
      out[c] = static_cast<std::uint8_t>((base + a * (u[n + c] - u[k + c]) + b * (l[n + c] - l[k + c])) >> shift);
    }
  }
}

// Both resamplers weigh the four neighbours as wUL U0 + wUR U1 + wLL L0 + wLR L1 with
// wUL + wUR = wUpper and wLL + wLR = wLower, which equals wUpper U0 + wLower L0 + wUR (U1 - U0)
// + wLR (L1 - L0) in integers: the first half is worked out once per source byte and row, and
// each target byte adds its own right-hand weights. Fills dst's rows (blue, green and red of
// each pixel) from a 24-bit source: column(i) gives target column i's source column (read with
// its right neighbour) and fraction, rowOf(r) target row r's two source rows and weights.
template <typename Column, typename RowOf>
void ScaleBilinear(const Bitmap& from, Bitmap& dst, std::uint32_t half, int shift, Column column, RowOf rowOf) {
  const int sw = from.Width(), dw = dst.Width(), db = dst.BytesPerPixel();
  const int bytes = dw * 3, sourceBytes = sw * 3;
  // Each target byte's source byte, its right neighbour and column fraction, the same on every
  // row.
  std::vector<int> sourceByte(bytes), neighbour(bytes);
  std::vector<std::uint32_t> frac(bytes);
  for (int i = 0; i < dw; ++i) {
    const auto [x0, f] = column(i);
    for (int c = 0; c < 3; ++c) {
      sourceByte[i * 3 + c] = x0 * 3 + c;
      neighbour[i * 3 + c] = (x0 + 1 < sw ? x0 + 1 : x0) * 3 + c;
      frac[i * 3 + c] = f;
    }
  }
  // Enlarging, several target columns share each source column's terms.
  const bool shareTerms = dw > sw;
  ParallelFor(dst.Height(), RowGrain(dw), [&](int begin, int end) {
    std::vector<int> base(shareTerms ? sourceBytes : 0), up(base.size()), down(base.size());
    std::vector<std::uint8_t> line(db == 3 ? 0 : bytes);
    // Rows are reached one by one, so a one-row target needs no second row.
    for (int r = begin; r < end; ++r) {
      const BilinearRow row = rowOf(r);
      std::uint8_t* out = db == 3 ? dst.ScanLine(r) : line.data();
      if (shareTerms) {
        SourceColumnTerms(row.upper, row.lower, sourceBytes, row.wUpper, row.wLower, base.data(), up.data(),
                          down.data());
        ScaleRow(base.data(), up.data(), down.data(), sourceByte.data(), frac.data(), row.wUpper, row.wLower, half,
                 shift, out, bytes);
      } else {
        ScaleRowDirect(row.upper, row.lower, sourceByte.data(), neighbour.data(), frac.data(), row.wUpper, row.wLower,
                       half, shift, out, dw);
      }
      // A 32-bit target keeps its alpha.
      if (db != 3)
        for (int i = 0; i < dw; ++i) std::memcpy(dst.ScanLine(r) + i * db, out + i * 3, 3);
    }
  });
}

}  // namespace

void ResampleBilinear(const Bitmap& src, Bitmap& dst) {
  const int sw = src.Width(), sh = src.Height(), dw = dst.Width(), dh = dst.Height();
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  const int stepX = ((sw - 1) << 15) / dw;
  const int stepY = ((sh - 1) << 15) / dh;
  Bitmap copy;
  const Bitmap& from = As24Bit(src, copy);
  // wUR = (lx (32768 - ly)) >> 15 and wLR = (lx ly) >> 15: the right-hand weights without
  // rounding.
  ScaleBilinear(
      from, dst, 0, 15,
      [&](int i) {
        const int fx = i * stepX;
        return std::pair<int, std::uint32_t>(fx >> 15, static_cast<std::uint32_t>(fx & 0x7FFF));
      },
      [&](int r) {
        const int fy = static_cast<int>(static_cast<std::int64_t>(r) * stepY);
        const int upper = fy >> 15;
        // fy shr 15 stays below sh - 1 for two rows or more, so this is the next row then and
        // the row itself for a one-row source.
        const int lower = (fy >> 16) < sh - 1 ? upper + 1 : upper;
        const std::uint32_t ly = static_cast<std::uint32_t>(fy & 0x7FFF);
        return BilinearRow{from.ScanLine(upper), from.ScanLine(lower), 32768 - ly, ly};
      });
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
  const std::uint32_t stepX = static_cast<std::uint32_t>(MulDiv(sw - 1, 65536, dw));
  const std::uint32_t stepY = static_cast<std::uint32_t>(MulDiv(sh - 1, 65536, dh));
  // The rounded steps end at most half a step per target pixel past the last source pixel,
  // which stays below sw and sh; only its right and lower neighbour would lie outside. Reaching
  // the last column, the rounded step reads that column for its right neighbour.
  Bitmap copy;
  const Bitmap& from = As24Bit(src, copy);
  // a = MulDiv(f, wU, 65536) and b = MulDiv(f, wD, 65536): the right-hand weights rounded.
  ScaleBilinear(
      from, dst, 32768, 16,
      [&](int i) {
        // The column's position as adding the step column by column makes it, wrapping at 2^32.
        const std::uint32_t fx = static_cast<std::uint32_t>(i) * stepX;
        return std::pair<int, std::uint32_t>(std::min(static_cast<int>(fx >> 16), sw - 1), fx & 0xFFFF);
      },
      [&](int r) {
        // The row's position likewise.
        const std::uint32_t fy = static_cast<std::uint32_t>(r) * stepY;
        const int upper = std::min(static_cast<int>(fy >> 16), sh - 1);
        const int lower = upper < sh - 1 ? upper + 1 : upper;
        return BilinearRow{from.ScanLine(upper), from.ScanLine(lower), 65536 - (fy & 0xFFFF), (fy & 0xFFFF) + 1};
      });
}

namespace {

constexpr double kPi = 3.141592653589793;

// Round, halves to even, for |x| below 2^51: adding 1.5 x 2^52 leaves no fraction bits, so the
// addition itself rounds x in the current mode, as nearbyint does, without its library call.
inline int RoundSmall(double x) {
  constexpr double kShift = 6755399441055744.0;
  return static_cast<int>((x + kShift) - kShift);
}

struct SinCos {
  double s, c;
};

struct RotatedSize {
  int width, height;
};

SinCos AngleSinCos(int angleDeg) {
  const double theta = -static_cast<double>(angleDeg) * kPi / 180;
  return {std::sin(theta), std::cos(theta)};
}

RotatedSize BoundingBox(int w, int h, const SinCos& sc) {
  return {std::abs(Round(h * sc.s)) + std::abs(Round(w * sc.c)),
          std::abs(Round(w * sc.s)) + std::abs(Round(h * sc.c))};
}

// Nearest-neighbour mapping of target pixels onto a w x h source centred in a dw x dh target,
// in doubled coordinates so that pixel centres are whole numbers. The products u * c and u * s
// depend only on the column and are kept per column; the sums and roundings stay per pixel
// exactly as the mapping states them.
class RotationMap {
 public:
  // With a part of the target: dst holds `columns` columns of it from (left, top) on, and its
  // rows and columns count from there.
  RotationMap(int w, int h, int dw, int dh, const SinCos& sc, int left = 0, int top = 0, int columns = -1)
      : w_(w), h_(h), s_(sc.s), c_(sc.c), uc_(columns < 0 ? dw : columns), us_(uc_.size()) {
    offX_ = (dw - w) / 2 + (w >> 1) - left;
    offY_ = (dh - h) / 2 + (h >> 1) - top;
    for (int x = 0; x < static_cast<int>(uc_.size()); ++x) {
      const int u = 2 * (x - offX_) + 1;
      uc_[x] = u * c_;
      us_[x] = u * s_;
    }
  }

  // Fills target rows bottom to top of dst, copying blue, green and red, or with Alpha whole
  // 32-bit pixels (uncovered ones taking alpha 0). A turned row crosses many source rows, so
  // the band is filled in narrow columns of tiles whose source pixels stay in the caches.
  template <bool Alpha = false>
  void FillBand(const Bitmap& src, Bitmap& dst, int bottom, int top) const {
    const bool s4 = src.BytesPerPixel() == 4, d4 = dst.BytesPerPixel() == 4;
    if constexpr (Alpha) {
      FillBand<4, 4, true>(src, dst, bottom, top);
    } else {
      if (!s4 && !d4)
        FillBand<3, 3, false>(src, dst, bottom, top);
      else if (s4 && !d4)
        FillBand<4, 3, false>(src, dst, bottom, top);
      else if (!s4 && d4)
        FillBand<3, 4, false>(src, dst, bottom, top);
      else
        FillBand<4, 4, false>(src, dst, bottom, top);
    }
  }

 private:
  template <int SB, int DB, bool Alpha>
  void FillBand(const Bitmap& src, Bitmap& dst, int bottom, int top) const {
    constexpr int kTileColumns = 64;
    const int dw = static_cast<int>(uc_.size());
    const int tiles = (dw + kTileColumns - 1) / kTileColumns;
    const int grain = RowGrain(kTileColumns * std::max(1, top - bottom + 1));
    // Columns of tiles are independent: each thread takes whole ones.
    ParallelFor(tiles, grain, [&](int begin, int end) {
      for (int x0 = begin * kTileColumns; x0 < std::min(dw, end * kTileColumns); x0 += kTileColumns) {
        const int x1 = std::min(dw, x0 + kTileColumns);
        for (int y = top; y >= bottom; --y) FillRow<SB, DB, Alpha>(src, dst.ScanLine(y), y, x0, x1);
      }
    });
  }

  template <int SB, int DB, bool Alpha>
  void FillRow(const Bitmap& src, std::uint8_t* row, int y, int x0, int x1) const {
    const int v = 2 * (y - offY_) + 1;
    const double vs = v * s_, vc = v * c_;
    const int halfW = w_ >> 1, halfH = h_ >> 1;
    std::uint8_t* out = row + x0 * DB;
    for (int x = x0; x < x1; ++x, out += DB) {
      const int sx = halfW + (RoundSmall(uc_[x] - vs) - 1) / 2;
      const int sy = halfH + (RoundSmall(us_[x] + vc) - 1) / 2;
      if (static_cast<unsigned>(sx) < static_cast<unsigned>(w_) &&
          static_cast<unsigned>(sy) < static_cast<unsigned>(h_)) {
        const std::uint8_t* p = src.ScanLine(sy) + sx * SB;
        if constexpr (Alpha) {
          std::memcpy(out, p, 4);
        } else {
          out[0] = p[0];
          out[1] = p[1];
          out[2] = p[2];
        }
      } else {
        out[0] = out[1] = out[2] = 255;
        if constexpr (Alpha) out[3] = 0;
      }
    }
  }

  int w_, h_;
  double s_, c_;
  int offX_ = 0, offY_ = 0;
  std::vector<double> uc_, us_;
};

// The routines walk the target from its last row up and test the cancel request before every
// row. The request changes only inside the calls they make to the windows (message polls,
// progress, the preview line), which come on rows that are multiples of `every` (50 in a full
// run, 10 in preview mode); between two such rows nothing can change it, so the rows down to
// the next one are filled together as one band.
int BandBottom(int top, int every) {
  return top >= 1 ? (top - 1) / every * every + 1 : 0;
}

// The quarter turn of src into dst (already h x w), blue, green and red of each pixel, in
// square tiles so that the column-wise writes stay within the cache.
void TurnQuarter(bool clockwise, const Bitmap& src, Bitmap& dst) {
  const int w = src.Width(), h = src.Height();
  const int sb = src.BytesPerPixel(), db = dst.BytesPerPixel();
  constexpr int kTile = 64;
  // Bands of source rows fill separate target columns.
  ParallelFor((h + kTile - 1) / kTile, RowGrain(w * kTile), [&](int begin, int end) {
    for (int r0 = begin * kTile; r0 < std::min(h, end * kTile); r0 += kTile) {
      const int r1 = std::min(h, r0 + kTile);
      for (int c0 = 0; c0 < w; c0 += kTile) {
        const int c1 = std::min(w, c0 + kTile);
        for (int r = r0; r < r1; ++r) {
          const std::uint8_t* s = src.ScanLine(r) + c0 * sb;
          if (clockwise) {
            // Source (c, r) goes to row c, column h - 1 - r.
            const int col = (h - 1 - r) * db;
            for (int c = c0; c < c1; ++c, s += sb) {
              std::uint8_t* d = dst.ScanLine(c) + col;
              d[0] = s[0];
              d[1] = s[1];
              d[2] = s[2];
            }
          } else {
            // Source (c, r) goes to row w - 1 - c, column r.
            const int col = r * db;
            for (int c = c0; c < c1; ++c, s += sb) {
              std::uint8_t* d = dst.ScanLine(w - 1 - c) + col;
              d[0] = s[0];
              d[1] = s[1];
              d[2] = s[2];
            }
          }
        }
      }
    }
  });
}

// src itself, or a copy of it made in `own` when src is also the target: turning a picture into
// itself would read the pixels being replaced.
const Bitmap& Unaliased(const Bitmap& src, const Bitmap& dst, Bitmap& own) {
  if (&src != &dst) return src;
  own = src;
  return own;
}

// The walk of RotateToBoundingBox over the dh rows of its target, from the last up: the
// messages, progress, preview line and cancel test before each row as the routine has them,
// fill(bottom, top) filling the rows between. Gives the row a cancel stopped at, or -1.
template <typename Fill>
int WalkTurnedRows(EffectContext& ctx, int dh, int angleDeg, Fill fill) {
  const bool preview = ctx.PreviewMode();
  for (int y = dh - 1; y >= 0;) {
    if (y % 50 == 0) {
      ctx.ProcessMessages();
      // A one-row target makes a Total of 0, which ReportProgress takes as done.
      if (!preview) {
        if (angleDeg >= 1)
          ReportProgress(ctx, dh - y - 1, dh - 1, 1, 3);
        else
          ReportProgress(ctx, (dh - y - 1) * 95 / 100, dh - 1, 3, 3);
      }
    }
    if (ctx.CancelRequested()) return y;
    if (preview && y % 10 == 0) DrawPreviewProgress(ctx, (angleDeg >= 1 ? 100 : 200) - y * 100 / dh);
    const int bottom = BandBottom(y, preview ? 10 : 50);
    fill(bottom, y);
    y = bottom - 1;
  }
  return -1;
}

// src turned by the angle to its bounding box `box`, of which dst becomes the w x h part whose
// top left lies at (left, top). Every pixel of a row reached is filled, so a new picture is not
// whitened first; the old one is kept for the rows a cancel leaves, which hold what enlarging
// it to the bounding box leaves there: its own pixels where it reaches, white elsewhere.
void TurnIntoBox(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int angleDeg, const SinCos& sc,
                 const RotatedSize& box, int left, int top, int w, int h) {
  StartPreviewProgress(ctx);
  Bitmap own;
  const Bitmap* from = &Unaliased(src, dst, own);
  dst.SetPixelFormat(PixelFormat::pf24bit);
  Bitmap old;
  const bool fresh = dst.Width() != w || dst.Height() != h || left != 0 || top != 0;
  if (fresh) {
    old = std::move(dst);
    dst = Bitmap::ForOverwrite(w, h);
  }
  const RotationMap map(from->Width(), from->Height(), box.width, box.height, sc, left, top, w);
  const int stop = WalkTurnedRows(ctx, box.height, angleDeg, [&](int bottom, int upper) {
    const int lo = std::max(bottom, top), hi = std::min(upper, top + h - 1);
    if (lo <= hi) map.FillBand(*from, dst, lo - top, hi - top);
  });
  if (!fresh || w <= 0) return;
  for (int y = 0; y <= std::min(stop - top, h - 1); ++y) {
    std::uint8_t* row = dst.ScanLine(y);
    const int oy = y + top;
    const int kept = oy < old.Height() ? std::clamp(old.Width() - left, 0, w) : 0;
    if (kept > 0) std::memcpy(row, old.ScanLine(oy) + static_cast<std::size_t>(left) * 3, static_cast<std::size_t>(kept) * 3);
    std::memset(row + 3 * kept, 255, static_cast<std::size_t>(w - kept) * 3);
  }
}

}  // namespace

void RotateToBoundingBox(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int angleDeg) {
  const SinCos sc = AngleSinCos(angleDeg);
  const RotatedSize box = BoundingBox(src.Width(), src.Height(), sc);
  TurnIntoBox(ctx, src, dst, angleDeg, sc, box, 0, 0, box.width, box.height);
}

bool RotateToBoundingBoxCentre(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int angleDeg, int w, int h) {
  const SinCos sc = AngleSinCos(angleDeg);
  const RotatedSize box = BoundingBox(src.Width(), src.Height(), sc);
  if (w <= 0 || h <= 0 || box.width < w || box.height < h) return false;
  TurnIntoBox(ctx, src, dst, angleDeg, sc, box, (box.width - w) / 2, (box.height - h) / 2, w, h);
  return true;
}

void RotateToBoundingBoxAlpha(const Bitmap& src, Bitmap& dst, int angleDeg) {
  // Whole 32-bit pixels are copied, so a 24-bit or aliased source is taken as an opaque copy.
  const Bitmap* from = &src;
  Bitmap own;
  if (&src == &dst || src.Format() != PixelFormat::pf32bit) {
    own = src;
    own.SetPixelFormat(PixelFormat::pf32bit);
    from = &own;
  }
  const SinCos sc = AngleSinCos(angleDeg);
  const RotatedSize box = BoundingBox(from->Width(), from->Height(), sc);
  dst.SetPixelFormat(PixelFormat::pf32bit);
  dst.SetSize(box.width, box.height);
  const RotationMap map(from->Width(), from->Height(), box.width, box.height, sc);
  if (box.height > 0) map.FillBand<true>(*from, dst, 0, box.height - 1);
}

namespace {

// A picture of w x h in the given format for TurnQuarter to fill. The quarter turn writes every
// pixel's blue, green and red, so a 24-bit one need not be whitened first; a 32-bit one starts
// opaque white, its alpha then left as it is.
Bitmap QuarterTarget(int w, int h, PixelFormat format) {
  return format == PixelFormat::pf24bit ? Bitmap::ForOverwrite(w, h) : Bitmap(w, h, format);
}

}  // namespace

void RotateQuarterCopy(int direction, const Bitmap& src, Bitmap& dst) {
  Bitmap own;
  const Bitmap* from = &Unaliased(src, dst, own);
  if (dst.Format() == PixelFormat::pf24bit && (dst.Width() != from->Height() || dst.Height() != from->Width()))
    dst = QuarterTarget(from->Height(), from->Width(), dst.Format());
  else
    dst.SetSize(from->Height(), from->Width());
  TurnQuarter(direction >= 1, *from, dst);
}

void RotateQuarter(Bitmap& bmp, int angle) {
  Bitmap turned = QuarterTarget(bmp.Height(), bmp.Width(), bmp.Format());
  TurnQuarter(angle == 90, bmp, turned);
  bmp = std::move(turned);
}

void RotateKeepingSize(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int angleDeg) {
  const SinCos sc = AngleSinCos(angleDeg);
  try {
    Bitmap own;
    const Bitmap* from = &Unaliased(src, dst, own);
    const int w = from->Width(), h = from->Height();
    const RotatedSize size = angleDeg == 40 ? BoundingBox(w, h, sc) : RotatedSize{w, h};
    const int dh = size.height;
    dst.SetSize(size.width, dh);
    const RotationMap map(w, h, size.width, dh, sc);
    const bool preview = ctx.PreviewMode();
    for (int y = dh - 1; y >= 0;) {
      if (!preview && y % 50 == 0) {
        if (angleDeg == 40)
          ReportProgress(ctx, dh - y * 6 / 10, dh, 1, 3);
        else if (angleDeg == -40)
          ReportProgress(ctx, dh - y * 6 / 10, dh, 3, 3);
        ctx.ProcessMessages();
      }
      if (ctx.CancelRequested()) break;
      // In preview mode nothing is called between the rows.
      const int bottom = BandBottom(y, 50);
      map.FillBand(*from, dst, bottom, y);
      y = bottom - 1;
    }
  } catch (const std::exception&) {
    // Above all the enlarged picture not fitting in memory: the run ends as cancelled, and the
    // batch with it.
    ctx.Application.ShowMessage(kNotEnoughMemory);
    ctx.Form2.CancelRequested = true;
    ctx.Form2.BatchCancelled = true;
    ReportProgress(ctx, 101, 100, 1, 1);
    ctx.Form1.SetImage2Visible(true);
  }
}

}  // namespace limnara
