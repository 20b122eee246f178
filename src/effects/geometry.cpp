#include "effects/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "effects/effect_runtime.h"
#include "gfx/numeric.h"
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
  if (bmp.BytesPerPixel() == 3) {
    const int rowBytes = w * 3;
    for (int y = 0; y < h; ++y) {
      std::uint8_t* p = bmp.ScanLine(y);
      for (int i = 0; i < rowBytes; ++i) p[i] = static_cast<std::uint8_t>(~p[i]);
    }
    return;
  }
  // A 32-bit picture keeps its alpha.
  for (int y = 0; y < h; ++y) {
    std::uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 4) {
      p[0] = static_cast<std::uint8_t>(~p[0]);
      p[1] = static_cast<std::uint8_t>(~p[1]);
      p[2] = static_cast<std::uint8_t>(~p[2]);
    }
  }
}


void ResampleBilinear(const Bitmap& src, Bitmap& dst) {
  const int sw = src.Width(), sh = src.Height(), dw = dst.Width(), dh = dst.Height();
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  const int stepX = ((sw - 1) << 15) / dw;
  const int stepY = ((sh - 1) << 15) / dh;
  const int sb = src.BytesPerPixel(), db = dst.BytesPerPixel();
  // The horizontal positions are the same on every row.
  std::vector<int> left(dw), right(dw), fracX(dw);
  for (int i = 0, fx = 0; i < dw; ++i, fx += stepX) {
    const int x0 = fx >> 15;
    left[i] = x0 * sb;
    // A one-pixel-wide source has no right neighbour; its weight is 0, so it reads its own column.
    right[i] = (x0 + 1 < sw ? x0 + 1 : x0) * sb;
    fracX[i] = fx & 0x7FFF;
  }
  ParallelFor(dh, RowGrain(dw), [&](int begin, int end) {
    for (int r = begin; r < end; ++r) {
      const int fy = static_cast<int>(static_cast<std::int64_t>(r) * stepY);
      const int upper = fy >> 15;
      // fy shr 15 stays below sh - 1 for two rows or more, so this is the next row then and the
      // row itself for a one-row source.
      const int lower = (fy >> 16) < sh - 1 ? upper + 1 : upper;
      const std::uint8_t* u = src.ScanLine(upper);
      const std::uint8_t* l = src.ScanLine(lower);
      const int ly = fy & 0x7FFF;
      std::uint8_t* out = dst.ScanLine(r);
      for (int i = 0; i < dw; ++i, out += db) {
        const int lx = fracX[i];
        const int wUR = (lx * (32768 - ly)) >> 15;
        const int wUL = 32768 - ly - wUR;
        const int wLR = (lx * ly) >> 15;
        const int wLL = ly - wLR;
        const std::uint8_t* ul = u + left[i];
        const std::uint8_t* ur = u + right[i];
        const std::uint8_t* ll = l + left[i];
        const std::uint8_t* lr = l + right[i];
        for (int c = 0; c < 3; ++c)
          out[c] = static_cast<std::uint8_t>((wUL * ul[c] + wUR * ur[c] + wLL * ll[c] + wLR * lr[c]) >> 15);
      }
    }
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
  const int sb = src.BytesPerPixel();
  // The rounded steps end at most half a step per target pixel past the last source pixel,
  // which stays below sw and sh; only its right and lower neighbour would lie outside.
  std::vector<int> left(dw), right(dw), sourceColumn(dw);
  std::vector<std::uint32_t> fracX(dw);
  std::uint32_t fx = 0;
  for (int i = 0; i < dw; ++i, fx += stepX) {
    const int x0 = std::min(static_cast<int>(fx >> 16), sw - 1);
    sourceColumn[i] = x0;
    left[i] = x0 * sb;
    // Reaching the last column, the rounded step reads that column for its right neighbour.
    right[i] = (x0 + 1 < sw ? x0 + 1 : x0) * sb;
    fracX[i] = fx & 0xFFFF;
  }
  // Enlarging, several target columns share each source column. (wU - a) U0 + a U1 +
  // (wD - b) L0 + b L1 equals wU U0 + wD L0 + a (U1 - U0) + b (L1 - L0) in integers, so the
  // first half is worked out once per source column and row.
  struct Column {
    int base[3], up[3], down[3];
  };
  const bool shareColumns = dw > sw;
  ParallelFor(dh, RowGrain(dw), [&](int begin, int end) {
    std::vector<Column> columns(shareColumns ? sw : 0);
    // Rows are reached one by one, so a one-row target needs no second row.
    for (int r = begin; r < end; ++r) {
      // The row's position as adding the step row by row makes it, wrapping at 2^32.
      const std::uint32_t fy = static_cast<std::uint32_t>(r) * stepY;
      const int upper = std::min(static_cast<int>(fy >> 16), sh - 1);
      const int lower = upper < sh - 1 ? upper + 1 : upper;
      const std::uint8_t* u = src.ScanLine(upper);
      const std::uint8_t* l = src.ScanLine(lower);
      const std::uint32_t wU = 65536 - (fy & 0xFFFF);
      const std::uint32_t wD = (fy & 0xFFFF) + 1;
      std::uint8_t* out = dst.ScanLine(r);
      if (shareColumns) {
        for (int x = 0; x < sw; ++x) {
          const std::uint8_t* u0 = u + x * sb;
          const std::uint8_t* l0 = l + x * sb;
          // The last column is its own right neighbour.
          const std::uint8_t* u1 = x + 1 < sw ? u0 + sb : u0;
          const std::uint8_t* l1 = x + 1 < sw ? l0 + sb : l0;
          Column& col = columns[x];
          for (int c = 0; c < 3; ++c) {
            col.base[c] = static_cast<int>(wU * u0[c] + wD * l0[c]);
            col.up[c] = u1[c] - u0[c];
            col.down[c] = l1[c] - l0[c];
          }
        }
        for (int i = 0; i < dw; ++i, out += 3) {
          const std::uint32_t f = fracX[i];
          const int a = static_cast<int>((f * wU + 32768) >> 16);
          const int b = static_cast<int>((f * wD + 32768) >> 16);
          const Column& col = columns[sourceColumn[i]];
          for (int c = 0; c < 3; ++c)
            out[c] = static_cast<std::uint8_t>((col.base[c] + a * col.up[c] + b * col.down[c]) >> 16);
        }
        continue;
      }
      for (int i = 0; i < dw; ++i, out += 3) {
        const std::uint32_t f = fracX[i];
        // MulDiv(f, w, 65536) of non-negative numbers: the product fits 32 bits unsigned.
        const std::uint32_t a = (f * wU + 32768) >> 16;
        const std::uint32_t b = (f * wD + 32768) >> 16;
        const std::uint32_t wUL = wU - a, wUR = a, wLL = wD - b, wLR = b;
        const std::uint8_t* ul = u + left[i];
        const std::uint8_t* ur = u + right[i];
        const std::uint8_t* ll = l + left[i];
        const std::uint8_t* lr = l + right[i];
        for (int c = 0; c < 3; ++c)
          out[c] = static_cast<std::uint8_t>((wUL * ul[c] + wUR * ur[c] + wLL * ll[c] + wLR * lr[c]) >> 16);
      }
    }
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
  RotationMap(int w, int h, int dw, int dh, const SinCos& sc)
      : w_(w), h_(h), s_(sc.s), c_(sc.c), uc_(dw), us_(dw) {
    offX_ = (dw - w) / 2 + (w >> 1);
    offY_ = (dh - h) / 2 + (h >> 1);
    for (int x = 0; x < dw; ++x) {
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

}  // namespace

void RotateToBoundingBox(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int angleDeg) {
  StartPreviewProgress(ctx);
  Bitmap own;
  const Bitmap* from = &Unaliased(src, dst, own);
  const SinCos sc = AngleSinCos(angleDeg);
  const RotatedSize box = BoundingBox(from->Width(), from->Height(), sc);
  const int dh = box.height;
  dst.SetPixelFormat(PixelFormat::pf24bit);
  dst.SetSize(box.width, dh);
  const RotationMap map(from->Width(), from->Height(), box.width, dh, sc);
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
    if (ctx.CancelRequested()) return;
    if (preview && y % 10 == 0) DrawPreviewProgress(ctx, (angleDeg >= 1 ? 100 : 200) - y * 100 / dh);
    const int bottom = BandBottom(y, preview ? 10 : 50);
    map.FillBand(*from, dst, bottom, y);
    y = bottom - 1;
  }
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

void RotateQuarterCopy(int direction, const Bitmap& src, Bitmap& dst) {
  Bitmap own;
  const Bitmap* from = &Unaliased(src, dst, own);
  dst.SetSize(from->Height(), from->Width());
  TurnQuarter(direction >= 1, *from, dst);
}

void RotateQuarter(Bitmap& bmp, int angle) {
  Bitmap turned(bmp.Height(), bmp.Width(), bmp.Format());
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
