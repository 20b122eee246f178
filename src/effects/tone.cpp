#include "effects/tone.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

#include "effects/effect_runtime.h"
#include "gfx/colour.h"
#include "gfx/numeric.h"
#include "gfx/thread_pool.h"
#include "gfx/wide_lanes.h"

namespace limnara {

namespace {

// One byte per channel value, for formulas that depend on the channel alone.
using ByteTable = std::array<std::uint8_t, 256>;

// Applies a per-channel table to the first three bytes of every pixel (alpha stays).
void MapChannels(Bitmap& bmp, const ByteTable& table) {
  const int w = bmp.Width(), h = bmp.Height(), bpp = bmp.BytesPerPixel();
  ParallelFor(h, RowGrain(w), [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      std::uint8_t* row = bmp.ScanLine(y);
      for (int x = 0; x < w; ++x) {
        std::uint8_t* p = row + x * bpp;
        p[0] = table[p[0]];
        p[1] = table[p[1]];
        p[2] = table[p[2]];
      }
    }
  });
}

// The product is taken in 64 bits so that no amount can overflow it; the callers' amounts
// (at most a few hundred) give the same values as 32-bit arithmetic.
int LevelContrast(int c, int level, std::int64_t amount) {
  const std::int64_t v = c + (static_cast<std::int64_t>(c) - level) * amount / 100;
  return v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(v));
}

// One block of LocalContrastBlocks, clipped to the picture: its level follows the block's mean
// grey, then the block gets its contrast around that level. A full block is 10 x 10 pixels,
// so the mean is S div 300 as the block's own sum of 300 channel values.
void ContrastBlock(Bitmap& bmp, int left, int top, int right, int bottom, int& level, int amount) {
  const int bpp = bmp.BytesPerPixel();
  const int x0 = std::max(left, 0), y0 = std::max(top, 0);
  const int x1 = std::min(right, bmp.Width()), y1 = std::min(bottom, bmp.Height());
  if (x0 >= x1 || y0 >= y1) return;
  int sum = 0;
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* row = bmp.ScanLine(y);
    for (int i = x0 * bpp; i < x1 * bpp; i += bpp) sum += row[i] + row[i + 1] + row[i + 2];
  }
  const int values = 3 * (x1 - x0) * (y1 - y0);
  level = level + (sum / values - level) / 2;
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* row = bmp.ScanLine(y);
    for (int i = x0 * bpp; i < x1 * bpp; i += bpp)
      for (int c = 0; c < 3; ++c) row[i + c] = static_cast<std::uint8_t>(LevelContrast(row[i + c], level, amount));
  }
}

}  // namespace

namespace {

// The contrast formula on the first `pixels` pixels of a 24-bit row, from each channel's sum
// over its 9 x 9 window (`windows`, in the row's order) and the centre's value. In 32 bits:
// the caller takes this only where no product or sum can leave that range.
LIMNARA_WIDE_LANES_ROUTINE(void, ContrastRowNarrow,
                           (const std::uint8_t* __restrict centre, const int* __restrict windows,
                            std::uint8_t* __restrict out, int pixels, const int (&average)[3], int amount)) {
  for (int x = 0; x < pixels; ++x) {
    for (int c = 0; c < 3; ++c) {
      const int v = centre[x * 3 + c];
      const int local = (windows[x * 3 + c] - v) / 80;
      const int reference = (average[c] + 2 * local) / 3;
      const int value = v + amount * (v - reference) / 100;
      out[x * 3 + c] = static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
    }
  }
}

// EnhanceContrast against `average` (blue, green, red); poll(y) is called on the calling
// thread before row y is worked on, and at the end with the last row's number. When it returns
// false the rows from y on are left as they are.
void ContrastAgainst(const std::int64_t (&average)[3], Bitmap& bmp, int amount, const std::function<bool(int)>& poll) {
  const int w = bmp.Width(), h = bmp.Height();
  if (w < 2 || h < 2) return;  // only the last row or column: nothing is processed
  const int bpp = bmp.BytesPerPixel();

  // A margin of 9 on every side so that the 9 x 9 window never needs a bounds test: the left
  // and top bands repeat the picture's first columns and rows, the right and bottom are white.
  const int pw = w + 18, ph = h + 18;
  // It is the picture drawn at (0, 0), (9, 0), (0, 9) and (9, 9), each draw over the ones
  // before: a padded row takes the picture's row 9 above it, or, in the top band, its own
  // row; its first 9 pixels are that row's first 9, the picture's width after them that row.
  // Here and below, ranges of at least four times the usual grain: a preview's crop then stays
  // on the calling thread, where waking the pool would cost more than the pass.
  // Each padded row is written once, on the thread that fills it.
  Bitmap padded = Bitmap::ForOverwrite(pw, ph);
  ParallelFor(ph, 4 * RowGrain(pw), [&](int begin, int end) {
    for (int py = begin; py < end; ++py) {
      const int from = py >= 9 && py < h + 9 ? py - 9 : (py < h ? py : -1);
      std::uint8_t* d = padded.ScanLine(py);
      if (from < 0) {
        std::memset(d, 0xFF, static_cast<std::size_t>(pw) * 3);
        continue;
      }
      // The right band, and on a picture narrower than 9 the left band's end, stay white.
      if (w < 9)
        std::memset(d, 0xFF, static_cast<std::size_t>(pw) * 3);
      else
        std::memset(d + (w + 9) * 3, 0xFF, 9 * 3);
      const std::uint8_t* s = bmp.ScanLine(from);
      auto copy = [&](std::uint8_t* to, int pixels) {
        if (bpp == 3) {
          std::memcpy(to, s, static_cast<std::size_t>(pixels) * 3);
          return;
        }
        for (int i = 0; i < pixels; ++i)
          for (int c = 0; c < 3; ++c) to[i * 3 + c] = s[i * bpp + c];
      };
      copy(d, std::min(9, w));
      copy(d + 9 * 3, w);
    }
  });

  // The local mean stays within 0..255, so with averages and amounts this small the formula's
  // values fit 32 bits (the callers' averages are colours and their amounts a few hundred).
  const bool narrow = bpp == 3 && amount >= -16384 && amount <= 16384 &&
                      std::all_of(std::begin(average), std::end(average),
                                  [](std::int64_t a) { return a >= -65536 && a <= 65536; });
  const int narrowAverage[3] = {narrow ? static_cast<int>(average[0]) : 0, narrow ? static_cast<int>(average[1]) : 0,
                                narrow ? static_cast<int>(average[2]) : 0};

  // Sums over the window's 9 rows for every padded column, kept as the window moves down a
  // range of rows; the window sum then slides along the row. Integer sums, so identical to
  // recounting, and each range of rows starts its sums afresh.
  auto rows = [&](int begin, int end) {
    std::vector<int> columnSums(static_cast<std::size_t>(pw) * 3, 0);
    std::vector<int> windows(narrow ? static_cast<std::size_t>(w) * 3 : 0);
    for (int py = begin + 5; py <= begin + 13; ++py) {
      const std::uint8_t* row = padded.ScanLine(py);
      for (int i = 0; i < pw * 3; ++i) columnSums[i] += row[i];
    }
    for (int y = begin; y < end; ++y) {
      if (y > begin) {
        const std::uint8_t* enter = padded.ScanLine(y + 13);
        const std::uint8_t* leave = padded.ScanLine(y + 4);
        for (int i = 0; i < pw * 3; ++i) columnSums[i] += enter[i] - leave[i];
      }
      int s[3] = {0, 0, 0};
      for (int px = 5; px <= 13; ++px)
        for (int c = 0; c < 3; ++c) s[c] += columnSums[px * 3 + c];

      const std::uint8_t* centre = padded.ScanLine(y + 9) + 9 * 3;
      std::uint8_t* out = bmp.ScanLine(y);
      // Moves the window sums on to pixel x of the row.
      const auto slideTo = [&](int x) {
        if (x > 0)
          for (int c = 0; c < 3; ++c) s[c] += columnSums[(x + 13) * 3 + c] - columnSums[(x + 4) * 3 + c];
      };
      if (narrow) {
        for (int x = 0; x <= w - 2; ++x) {
          slideTo(x);
          for (int c = 0; c < 3; ++c) windows[x * 3 + c] = s[c];
        }
        ContrastRowNarrow(centre, windows.data(), out, w - 1, narrowAverage, amount);
        continue;
      }
      for (int x = 0; x <= w - 2; ++x) {
        slideTo(x);
        for (int c = 0; c < 3; ++c) {
          const int v = centre[x * 3 + c];
          const int local = (s[c] - v) / 80;
          const std::int64_t reference = (average[c] + 2 * local) / 3;
          const std::int64_t value = v + amount * (v - reference) / 100;
          out[x * bpp + c] = static_cast<std::uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
        }
      }
    }
  };
  if (ParallelForPolled(h - 1, 100, 16, rows, poll)) poll(h - 1);
}

}  // namespace

void EnhanceContrast(EffectContext& ctx, Bitmap& bmp, int amount) {
  // Blue, green, red in the order the pixels store them.
  const std::int64_t average[3] = {ctx.Form1.AverageBlue, ctx.Form1.AverageGreen, ctx.Form1.AverageRed};
  // Messages are processed after every 25th row while a run is going: before the slice that
  // holds the next row, or at the end.
  ContrastAgainst(average, bmp, amount, [&](int y) {
    if (y >= 1 && (y + 4) % 25 == 0 && ctx.Form1.Running) ctx.ProcessMessages();
    return true;
  });
}

bool EnhanceContrastQuietly(const std::int64_t (&averageBgr)[3], Bitmap& bmp, int amount, const std::atomic<bool>& stop) {
  ContrastAgainst(averageBgr, bmp, amount, [&](int) { return !stop.load(std::memory_order_relaxed); });
  return !stop.load();
}

void AdjustSaturation(EffectContext& ctx, Bitmap& bmp, int amount) {
  const int w = bmp.Width(), h = bmp.Height(), bpp = bmp.BytesPerPixel();
  // Every pixel's grey is taken before any of its channels changes and no pixel reads
  // another, so working in place equals working on a copy that is copied back, and rows can
  // go to every core.
  std::array<int, 511> shift{};  // amount * (c - g) / 100 for c - g from -255 to 255
  for (int d = -255; d <= 255; ++d) shift[d + 255] = static_cast<int>(static_cast<std::int64_t>(amount) * d / 100);
  auto rows = [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      std::uint8_t* row = bmp.ScanLine(y);
      for (int x = 0; x < w; ++x) {
        std::uint8_t* p = row + x * bpp;
        const int g = (p[0] + p[1] + p[2]) / 3;
        for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(ClampByte(p[c] + shift[p[c] - g + 255]));
      }
    }
  };
  // The poll that follows a row comes before the slice that holds the next row: a cancel seen
  // there leaves the rows up to that one changed, as polling after each row did.
  const bool preview = ctx.PreviewMode();
  auto pollAfterRow = [&] {
    if (!preview) ctx.ProcessMessages();
    return !ctx.CancelRequested();
  };
  const bool whole = ParallelForPolled(h, 64, 4 * RowGrain(w), rows, [&](int y) { return y == 0 || pollAfterRow(); });
  if (whole && h > 0) pollAfterRow();
}

void ContrastAroundLevel(Bitmap& bmp, int level, int amount) {
  ByteTable table;
  for (int c = 0; c < 256; ++c) table[c] = static_cast<std::uint8_t>(LevelContrast(c, level, amount));
  MapChannels(bmp, table);
}

std::array<std::uint8_t, 256> BrightnessTable(int amount) {
  ByteTable table;
  for (int c = 0; c < 256; ++c)
    table[c] = static_cast<std::uint8_t>(ClampByte(amount <= 0 ? c + amount * c / 100 : c + amount * (255 - c) / 100));
  return table;
}

void AdjustBrightness(Bitmap& bmp, int amount) {
  bmp.SetPixelFormat(PixelFormat::pf24bit);
  MapChannels(bmp, BrightnessTable(amount));
}

void LocalContrastBlocks(EffectContext& ctx, Bitmap& bmp, int strength) {
  const int w = bmp.Width(), h = bmp.Height();
  // A logical shift, as the callers' strengths (0..100) always see it.
  const int amount = static_cast<int>(static_cast<std::uint32_t>(strength) >> 1);
  const bool reports = strength == 20;

  // The blocks of one row of blocks hand their level along; rows of blocks do not overlap
  // within a pass, so they go side by side, and the windows are polled after each of them
  // as before: a slice of rows ahead, or at the end. A cancel can only come in while they
  // are polled, so looking for it there is looking for it after every block.
  auto afterRow = [&](int i, int rows, int pass) {
    if (ctx.PreviewMode()) return true;
    if (reports) ReportProgress(ctx, i, rows, pass, 2);
    ctx.ProcessMessages();
    return !ctx.CancelRequested();
  };
  const int blockRowGrain = std::max(1, RowGrain(w) / 10);
  const int rows1 = (h - 10) / 10, cols1 = (w - 10) / 10;
  const bool pass1 = ParallelForPolled(
      rows1 + 1, 16, blockRowGrain,
      [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
          int level = 127;
          for (int j = 0; j <= cols1; ++j) ContrastBlock(bmp, 10 * j, 10 * i, 10 * j + 10, 10 * i + 10, level, amount);
        }
      },
      [&](int i) { return i == 0 || afterRow(i - 1, rows1, 1); });
  if (!pass1 || (rows1 >= 0 && !afterRow(rows1, rows1, 1))) return;

  const int rows2 = (h - 15) / 10, cols2 = (w - 15) / 10;
  // Left over from before the call (in the preview, which polls nothing): the second pass
  // stops after its first block.
  if (ctx.CancelRequested()) {
    int level = 127;
    if (rows2 >= 0 && cols2 >= 0) ContrastBlock(bmp, 5, 5, 15, 15, level, amount);
    return;
  }
  const bool pass2 = ParallelForPolled(
      rows2 + 1, 16, blockRowGrain,
      [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
          int level = 127;
          for (int j = 0; j <= cols2; ++j)
            ContrastBlock(bmp, 10 * j + 5, 10 * i + 5, 10 * j + 15, 10 * i + 15, level, amount);
        }
      },
      [&](int i) { return i == 0 || afterRow(i - 1, rows2, 2); });
  if (pass2 && rows2 >= 0) afterRow(rows2, rows2, 2);
}

void ComputeAverageColor(EffectContext& ctx, const Bitmap& bmp) {
  const int w = bmp.Width(), h = bmp.Height(), bpp = bmp.BytesPerPixel();
  if (w <= 0 || h <= 0) return;
  // Whole-number sums come out the same in any order: ranges of rows are summed side by side.
  std::vector<std::array<std::int64_t, 3>> rangeSums(static_cast<std::size_t>(h));
  ParallelFor(h, 4 * RowGrain(w), [&](int begin, int end) {
    std::array<std::int64_t, 3> sum{0, 0, 0};
    for (int y = begin; y < end; ++y) {
      const std::uint8_t* row = bmp.ScanLine(y);
      // A row of at most 30,000 pixels fits a 32-bit sum; the picture's total does not.
      int rowSum[3] = {0, 0, 0};
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) rowSum[c] += row[x * bpp + c];
      for (int c = 0; c < 3; ++c) sum[c] += rowSum[c];
    }
    rangeSums[begin] = sum;
  });
  std::int64_t sum[3] = {0, 0, 0};
  for (const auto& s : rangeSums)
    for (int c = 0; c < 3; ++c) sum[c] += s[c];
  const std::int64_t pixels = static_cast<std::int64_t>(w) * h;
  ctx.Form1.AverageBlue = sum[0] / pixels;
  ctx.Form1.AverageGreen = sum[1] / pixels;
  ctx.Form1.AverageRed = sum[2] / pixels;
}

namespace {

TColor VivifyColor(TColor rgb) {
  int hue, lum, sat;
  ColorRGBToHLS(rgb, hue, lum, sat);
  if (sat > 10) sat = std::min(240, sat * ((255 - sat) / 7 + 100) / 100);
  if (lum > 10) lum = std::min(240, lum * ((255 - lum) / 28 + 100) / 100);
  return ColorHLSToRGB(hue, lum, sat);
}

}  // namespace

void VivifyColors(const Bitmap& src, Bitmap& dst) {
  const int w = src.Width(), h = src.Height();
  if (dst.Width() < w || dst.Height() < h) dst.SetSize(std::max(dst.Width(), w), std::max(dst.Height(), h));
  const int sb = src.BytesPerPixel(), db = dst.BytesPerPixel();
  // The colour conversion costs far more than a look-up, and photographs repeat colours a
  // lot: a small direct-mapped cache of converted colours (a key with bit 24 set is in use).
  // A colour always converts to the same colour, so each thread keeps its cache from call to
  // call, and the rows, each pixel read before it is written, go to every core.
  constexpr int kCacheBits = 16;
  ParallelFor(h, 4 * RowGrain(w), [&](int begin, int end) {
    thread_local std::vector<std::uint64_t> cache;
    if (cache.empty()) cache.assign(std::size_t{1} << kCacheBits, 0);
    for (int y = begin; y < end; ++y) {
      const std::uint8_t* in = src.ScanLine(y);
      std::uint8_t* out = dst.ScanLine(y);
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* p = in + x * sb;
        const TColor rgb = RGB(p[2], p[1], p[0]);
        const std::uint32_t key = rgb | 0x1000000u;
        std::uint64_t& slot = cache[(rgb * 2654435761u) >> (32 - kCacheBits)];
        if (static_cast<std::uint32_t>(slot) != key)
          slot = key | (static_cast<std::uint64_t>(VivifyColor(rgb)) << 32);
        const TColor c = static_cast<TColor>(slot >> 32);
        std::uint8_t* q = out + x * db;  // the pixel is read in full before it is written
        q[0] = static_cast<std::uint8_t>(GetBValue(c));
        q[1] = static_cast<std::uint8_t>(GetGValue(c));
        q[2] = static_cast<std::uint8_t>(GetRValue(c));
      }
    }
  });
}

void DarkenAlongOutline(Bitmap& dst, const Bitmap& src, const Bitmap& outline, int edge) {
  const int w = dst.Width(), h = dst.Height();
  // Every pixel depends on its own three values only: rows go to every core.
  ParallelFor(h - 1, RowGrain(w), [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      std::uint8_t* d = dst.ScanLine(y);
      const std::uint8_t* s = src.ScanLine(y);
      const std::uint8_t* l = outline.ScanLine(y);
      for (int i = 0; i <= 3 * (w - 2); i += 3) {
        int total = 0;
        for (int c = 0; c < 3; ++c) total += (std::abs(d[i + c] - s[i + c]) + 2 * (255 - l[i + c])) / 3;
        const int darken = total / 3 * edge / 300;
        for (int c = 0; c < 3; ++c) d[i + c] = static_cast<std::uint8_t>(ClampByte(d[i + c] - darken));
      }
    }
  });
}

}  // namespace limnara
