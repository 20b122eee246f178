#include "effects/geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include "effects/effect_runtime.h"
#include "gfx/numeric.h"
#include "gfx/prefetch.h"
#include "gfx/thread_pool.h"
#include "gfx/wide_lanes.h"

namespace limnara {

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
  return {std::abs(Round(h * sc.s)) + std::abs(Round(w * sc.c)), std::abs(Round(w * sc.s)) + std::abs(Round(h * sc.c))};
}

// Where n neighbouring target pixels of one row read the source, as byte offsets from its first
// row, from their columns' products: the sums and roundings of the mapping per pixel. Each
// vector lane does the same double-precision steps a pixel alone would, so the lanes give the
// same positions. Every picture's bytes can be counted in an int.
static_assert(kMaxPicturePixels * 4 + static_cast<std::int64_t>(kMaxPictureSide) * 4 < (std::int64_t{1} << 31));
LIMNARA_WIDE_LANES_ROUTINE(void, SourceOffsets,
                           (const double* __restrict uc, const double* __restrict us, double vs, double vc, int halfW,
                            int halfH, int stride, int bytesPerPixel, int n, int* __restrict offsets)) {
  for (int x = 0; x < n; ++x) {
    const int sx = halfW + (RoundSmall(uc[x] - vs) - 1) / 2;
    const int sy = halfH + (RoundSmall(us[x] + vc) - 1) / 2;
    offsets[x] = sy * stride + sx * bytesPerPixel;
  }
}

// The smallest x in [0, n] for which pred holds, pred false below some x and true from there
// on (and taken as true at n), searched outwards from a guess and then halved down.
template <typename Pred>
int FirstTrue(int n, double guess, Pred pred) {
  auto at = [&](int x) { return x >= n || pred(x); };
  const int g = !(guess >= 0) ? 0 : guess >= n ? n : static_cast<int>(guess);
  int lo = g, hi = g;  // at(hi) holds and at(lo) does not, lo = -1 standing for "before 0"
  if (at(g)) {
    for (int step = 1;; step *= 2) {
      lo = hi - step;
      if (lo < 0) {
        lo = -1;
        break;
      }
      if (!at(lo)) break;
      hi = lo;
    }
  } else {
    for (int step = 1;; step *= 2) {
      hi = lo + step;
      if (hi >= n) {
        hi = n;
        break;
      }
      if (at(hi)) break;
      lo = hi;
    }
  }
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    (at(mid) ? hi : lo) = mid;
  }
  return hi;
}

struct Span {
  int begin = 0, end = 0;
};

// Nearest-neighbour mapping of target pixels onto a w x h source centred in a dw x dh target,
// in doubled coordinates so that pixel centres are whole numbers. The products u * c and u * s
// depend only on the column and are kept per column; the sums and roundings stay per pixel
// exactly as the mapping states them.
class RotationMap {
 public:
  static constexpr int kTileColumns = 64;

  // With a part of the target: dst holds `columns` columns and `rows` rows of it from
  // (left, top) on, and its rows and columns count from there.
  RotationMap(int w, int h, int dw, int dh, const SinCos& sc, int left = 0, int top = 0, int columns = -1,
              int rows = -1)
      : w_(w),
        h_(h),
        s_(sc.s),
        c_(sc.c),
        uc_(columns < 0 ? dw : columns),
        us_(uc_.size()),
        spans_(rows < 0 ? std::max(dh, 0) : rows) {
    offX_ = (dw - w) / 2 + (w >> 1) - left;
    offY_ = (dh - h) / 2 + (h >> 1) - top;
    for (int x = 0; x < static_cast<int>(uc_.size()); ++x) {
      const int u = 2 * (x - offX_) + 1;
      uc_[x] = u * c_;
      us_[x] = u * s_;
    }
    ParallelFor(static_cast<int>(spans_.size()), 256, [&](int begin, int end) {
      for (int y = begin; y < end; ++y) spans_[y] = CoveredSpan(y);
    });
  }

  // Fills rows bottom to top of dst, copying blue, green and red, or with Alpha whole 32-bit
  // pixels (uncovered ones taking alpha 0). A turned row crosses many source rows, so the rows
  // are filled in narrow columns of tiles whose source pixels stay in the caches.
  template <bool Alpha = false>
  void FillRows(const Bitmap& src, Bitmap& dst, int bottom, int top) const {
    const bool s4 = src.BytesPerPixel() == 4, d4 = dst.BytesPerPixel() == 4;
    if constexpr (Alpha) {
      FillRows<4, 4, true>(src, dst, bottom, top);
    } else {
      if (!s4 && !d4)
        FillRows<3, 3, false>(src, dst, bottom, top);
      else if (s4 && !d4)
        FillRows<4, 3, false>(src, dst, bottom, top);
      else if (!s4 && d4)
        FillRows<3, 4, false>(src, dst, bottom, top);
      else
        FillRows<4, 4, false>(src, dst, bottom, top);
    }
  }

 private:
  // Along a row, the source column and the source row each move one way only (the products
  // grow or shrink with the column, and the roundings and halvings keep that order), so the
  // pixels that land inside the source form one run. Its ends are found by the mapping itself,
  // searching from where the unrounded line crosses the source's edges.
  Span CoveredSpan(int y) const {
    const int dw = static_cast<int>(uc_.size());
    const int v = 2 * (y - offY_) + 1;
    const double vs = v * s_, vc = v * c_;
    const int halfW = w_ >> 1, halfH = h_ >> 1;
    auto sxAt = [&](int x) { return halfW + (RoundSmall(uc_[x] - vs) - 1) / 2; };
    auto syAt = [&](int x) { return halfH + (RoundSmall(us_[x] + vc) - 1) / 2; };
    // Where position(x) = half + ((2 (x - off) + 1) k - m - 1) / 2 reaches t, unrounded.
    auto crossing = [&](double t, int half, double k, double m) {
      return std::abs(k) < 1e-9 ? 0.0 : offX_ + (((2 * (t - half) + 1 + m) / k) - 1) / 2;
    };
    auto run = [&](auto at, int half, int size, double k, double m) {
      if (k >= 0)
        return Span{FirstTrue(dw, crossing(-0.5, half, k, m), [&](int x) { return at(x) >= 0; }),
                    FirstTrue(dw, crossing(size - 0.5, half, k, m), [&](int x) { return at(x) > size - 1; })};
      return Span{FirstTrue(dw, crossing(size - 0.5, half, k, m), [&](int x) { return at(x) <= size - 1; }),
                  FirstTrue(dw, crossing(-0.5, half, k, m), [&](int x) { return at(x) < 0; })};
    };
    const Span a = run(sxAt, halfW, w_, c_, vs), b = run(syAt, halfH, h_, s_, -vc);
    const int begin = std::max(a.begin, b.begin);
    return {begin, std::max(begin, std::min(a.end, b.end))};
  }

  // One row of one tile: its covered run [a, b) and where the run reads the source.
  struct TileRow {
    int a = 0, b = 0;
    int offsets[kTileColumns];
  };

  // The source rows a turned tile row reads go down the picture at a slant that the
  // processor's prefetching does not follow; the positions of the rows a few rows ahead are
  // worked out first and their source lines asked for, so they arrive while the rows before
  // are copied.
  static constexpr int kRowsAhead = 8;

  template <int SB, int DB, bool Alpha>
  void FillRows(const Bitmap& src, Bitmap& dst, int bottom, int top) const {
    // Tiles of at most kBandRows rows: a taller one would touch more pages, of the target and
    // of the source, than the address caches hold.
    constexpr int kBandRows = 256;
    const int dw = static_cast<int>(uc_.size());
    const int tiles = (dw + kTileColumns - 1) / kTileColumns;
    const int bands = (top - bottom + kBandRows) / kBandRows;
    // Tiles are independent: each thread takes whole ones, a band's from left to right. A
    // range holds the pixels worth handing to another thread (a small picture, such as a
    // brush turned for each stroke, stays on the calling thread).
    const int tilePixels = kTileColumns * std::min(kBandRows, top - bottom + 1);
    ParallelFor(tiles * bands, RowGrain(tilePixels), [&](int begin, int end) {
      std::array<TileRow, kRowsAhead> ahead;
      for (int item = begin; item < end; ++item) {
        const int x0 = item % tiles * kTileColumns, x1 = std::min(dw, x0 + kTileColumns);
        const int high = top - item / tiles * kBandRows, low = std::max(bottom, high - kBandRows + 1);
        for (int y = high; y >= low && y > high - kRowsAhead; --y)
          Prepare<SB>(src, y, x0, x1, ahead[(high - y) % kRowsAhead]);
        for (int y = high; y >= low; --y) {
          TileRow& row = ahead[(high - y) % kRowsAhead];
          FillRow<SB, DB, Alpha>(src, dst.ScanLine(y), x0, x1, row);
          if (y - kRowsAhead >= low) Prepare<SB>(src, y - kRowsAhead, x0, x1, row);
        }
      }
    });
  }

  template <int SB>
  void Prepare(const Bitmap& src, int y, int x0, int x1, TileRow& row) const {
    const Span span = spans_[y];
    row.a = std::clamp(span.begin, x0, x1);
    row.b = std::clamp(span.end, row.a, x1);
    const int n = row.b - row.a;
    if (n == 0) return;
    const int v = 2 * (y - offY_) + 1;
    SourceOffsets(&uc_[row.a], &us_[row.a], v * s_, v * c_, w_ >> 1, h_ >> 1, src.Stride(), SB, n, row.offsets);
    const std::uint8_t* base = src.ScanLine(0);
    // A turned row meets each source row in about two neighbouring pixels.
    for (int i = 0; i < n; i += 2) PrefetchLine(base + row.offsets[i]);
  }

  template <int DB, bool Alpha>
  static void Whiten(std::uint8_t* out, int n) {
    if constexpr (DB == 3) {
      std::memset(out, 255, static_cast<std::size_t>(n) * 3);
    } else {
      for (int i = 0; i < n; ++i, out += 4) {
        out[0] = out[1] = out[2] = 255;
        if constexpr (Alpha) out[3] = 0;
      }
    }
  }

  // Columns [x0, x1) of one target row, at most one tile wide.
  template <int SB, int DB, bool Alpha>
  void FillRow(const Bitmap& src, std::uint8_t* rowPixels, int x0, int x1, const TileRow& row) const {
    const int a = row.a, b = row.b, n = b - a;
    Whiten<DB, Alpha>(rowPixels + x0 * DB, a - x0);
    Whiten<DB, Alpha>(rowPixels + b * DB, x1 - b);
    if (n == 0) return;
    const int* offsets = row.offsets;
    const std::uint8_t* base = src.ScanLine(0);
    std::uint8_t* out = rowPixels + a * DB;
    if constexpr (SB == 3 && DB == 3) {
      // Four bytes at a time: each pixel's fourth byte is the next one's first, written again
      // by it; the last pixel of the run, and a source pixel at the very end of the picture,
      // go byte by byte.
      const int last = static_cast<int>(src.ScanLine(h_ - 1) - base) + (w_ - 1) * 3;
      for (int i = 0; i + 1 < n; ++i, out += 3) {
        const std::uint8_t* p = base + offsets[i];
        if (offsets[i] < last)
          std::memcpy(out, p, 4);
        else
          std::memcpy(out, p, 3);
      }
      std::memcpy(out, base + offsets[n - 1], 3);
    } else {
      for (int i = 0; i < n; ++i, out += DB) std::memcpy(out, base + offsets[i], Alpha ? 4 : 3);
    }
  }

  int w_, h_;
  double s_, c_;
  int offX_ = 0, offY_ = 0;
  std::vector<double> uc_, us_;
  std::vector<Span> spans_;
};

// Fills the target from its last row up, calling poll(y) before row y as the routines test the
// cancel request and talk to the windows there. A row's pixels depend on the source alone, so
// the polls of a group of rows come first and the group is then filled at once on every
// thread: the calls to the windows keep their order, a stop at row y still leaves exactly the
// rows below y unfilled, and the threads wait for each other once per group instead of once per
// poll. Where dst is a part of the target, `rows` is the whole target's height and dst its rows
// from `top` on: every row of the whole is polled, and only dst's are filled. Gives the row a
// stop came at, or -1.
template <bool Alpha = false, typename Poll>
int FillPolled(const RotationMap& map, const Bitmap& src, Bitmap& dst, Poll poll, int rows = -1, int top = 0) {
  // A group is about 13 ms of work on one thread, so a cancel still comes soon, and a turn of
  // 12 megapixels makes only three of them: a thread the machine holds up delays few waits.
  constexpr int kGroupPixels = 1 << 23;
  const int h = dst.Height();
  if (rows < 0) rows = h;
  const int groupRows = std::max(1, kGroupPixels / std::max(1, dst.Width()));
  for (int upper = rows - 1; upper >= 0;) {
    int y = upper;
    bool go = true;
    while (y >= 0 && upper - y < groupRows && (go = poll(y))) --y;
    const int lo = std::max(y + 1, top), hi = std::min(upper, top + h - 1);
    if (lo <= hi) map.FillRows<Alpha>(src, dst, lo - top, hi - top);
    if (!go) return y;
    upper = y;
  }
  return -1;
}

// Target columns [j0, j1) of target row t of a quarter turn: pixel j comes from the source row
// `rows[j - j0]`, at byte `column` of it.
template <int SB, int DB>
void TurnTileRow(const std::uint8_t* const* rows, std::ptrdiff_t column, std::uint8_t* out, int n, bool rowEnds,
                 const std::uint8_t* lastPixel) {
  if constexpr (SB == 3 && DB == 3) {
    // Four bytes at a time, each pixel's fourth byte rewritten by the next pixel; the row's own
    // last pixel, and the source's very last one, byte by byte.
    const int fast = rowEnds ? n - 1 : n;
    for (int i = 0; i < fast; ++i) {
      const std::uint8_t* p = rows[i] + column;
      if (p < lastPixel)
        std::memcpy(out + i * 3, p, 4);
      else
        std::memcpy(out + i * 3, p, 3);
    }
    if (fast < n) std::memcpy(out + fast * 3, rows[fast] + column, 3);
  } else {
    for (int i = 0; i < n; ++i) std::memcpy(out + i * DB, rows[i] + column, 3);
  }
}

// Asks for byte `column` of each of n source rows. A tile's rows are read side by side, a pixel
// of each for every target row: sixty-four streams at once are more than the processor's own
// fetching follows, and the turn otherwise waits on every line it starts (three to four times
// as long). The byte may lie outside a row; no pointer is formed there.
inline void FetchColumnAhead(const std::uint8_t* const* rows, int n, std::ptrdiff_t column) {
  for (int j = 0; j < n; ++j) PrefetchLineAt(rows[j], column);
}

// The quarter turn of src into dst (already h x w), blue, green and red of each pixel, in
// square tiles so that the reads down the source's columns stay within the cache. Clockwise,
// target row t is source column t read from the bottom up; counter-clockwise it is source
// column w - 1 - t read from the top down.
template <int SB, int DB>
void TurnQuarter(bool clockwise, const Bitmap& src, Bitmap& dst) {
  const int w = src.Width(), h = src.Height();
  if (w <= 0 || h <= 0) return;
  constexpr int kTile = 64;
  const std::uint8_t* lastPixel = src.ScanLine(h - 1) + (w - 1) * SB;
  // Bands of target rows are written by one thread each.
  ParallelFor((w + kTile - 1) / kTile, RowGrain(h * kTile), [&](int begin, int end) {
    std::array<const std::uint8_t*, kTile> rows;
    for (int j0 = 0; j0 < h; j0 += kTile) {
      const int j1 = std::min(h, j0 + kTile);
      for (int j = j0; j < j1; ++j) rows[j - j0] = src.ScanLine(clockwise ? h - 1 - j : j);
      for (int t = begin * kTile; t < std::min(w, end * kTile); ++t) {
        const std::ptrdiff_t column = static_cast<std::ptrdiff_t>(clockwise ? t : w - 1 - t) * SB;
        if (t % 16 == 0) FetchColumnAhead(rows.data(), j1 - j0, clockwise ? column + 192 : column - 192);
        TurnTileRow<SB, DB>(rows.data(), column, dst.ScanLine(t) + j0 * DB, j1 - j0, j1 == h, lastPixel);
      }
    }
  });
}

void TurnQuarter(bool clockwise, const Bitmap& src, Bitmap& dst) {
  const bool s4 = src.BytesPerPixel() == 4, d4 = dst.BytesPerPixel() == 4;
  if (!s4 && !d4)
    TurnQuarter<3, 3>(clockwise, src, dst);
  else if (s4 && !d4)
    TurnQuarter<4, 3>(clockwise, src, dst);
  else if (!s4 && d4)
    TurnQuarter<3, 4>(clockwise, src, dst);
  else
    TurnQuarter<4, 4>(clockwise, src, dst);
}

// src itself, or a copy of it made in `own` when src is also the target: turning a picture into
// itself would read the pixels being replaced.
const Bitmap& Unaliased(const Bitmap& src, const Bitmap& dst, Bitmap& own) {
  if (&src != &dst) return src;
  own = src;
  return own;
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
  const RotationMap map(from->Width(), from->Height(), box.width, box.height, sc, left, top, w, h);
  const int dh = box.height;
  const bool preview = ctx.PreviewMode();
  const int stop = FillPolled(
      map, *from, dst,
      [&](int y) {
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
        if (ctx.CancelRequested()) return false;
        if (preview && y % 10 == 0) DrawPreviewProgress(ctx, (angleDeg >= 1 ? 100 : 200) - y * 100 / dh);
        return true;
      },
      dh, top);
  if (!fresh || w <= 0) return;
  for (int y = 0; y <= std::min(stop - top, h - 1); ++y) {
    std::uint8_t* row = dst.ScanLine(y);
    const int oy = y + top;
    const int kept = oy < old.Height() ? std::clamp(old.Width() - left, 0, w) : 0;
    if (kept > 0)
      std::memcpy(row, old.ScanLine(oy) + static_cast<std::size_t>(left) * 3, static_cast<std::size_t>(kept) * 3);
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
  FillPolled<true>(map, *from, dst, [](int) { return true; });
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

namespace {

// The size RotateKeepingSize turns a picture of w x h to.
RotatedSize KeptSize(int w, int h, int angleDeg, const SinCos& sc) {
  return angleDeg == 40 ? BoundingBox(w, h, sc) : RotatedSize{w, h};
}

// RotateKeepingSize's poll before target row y of dh: false where a cancel stops the turn.
bool KeptTurnPoll(EffectContext& ctx, bool preview, int angleDeg, int dh, int y) {
  if (!preview && y % 50 == 0) {
    if (angleDeg == 40)
      ReportProgress(ctx, dh - y * 6 / 10, dh, 1, 3);
    else if (angleDeg == -40)
      ReportProgress(ctx, dh - y * 6 / 10, dh, 3, 3);
    ctx.ProcessMessages();
  }
  return !ctx.CancelRequested();
}

// RotateKeepingSize's turn, poll(y, target height) asked before target row y: false stops it.
template <typename Poll>
void TurnKeepingSize(const Bitmap& src, Bitmap& dst, int angleDeg, Poll&& poll) {
  const SinCos sc = AngleSinCos(angleDeg);
  Bitmap own;
  const Bitmap* from = &Unaliased(src, dst, own);
  const int w = from->Width(), h = from->Height();
  const RotatedSize size = KeptSize(w, h, angleDeg, sc);
  const int dh = size.height;
  dst.SetSize(size.width, dh);
  const RotationMap map(w, h, size.width, dh, sc);
  FillPolled(map, *from, dst, [&](int y) { return poll(y, dh); });
}

}  // namespace

void RotateKeepingSize(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int angleDeg) {
  try {
    const bool preview = ctx.PreviewMode();
    TurnKeepingSize(src, dst, angleDeg, [&](int y, int dh) { return KeptTurnPoll(ctx, preview, angleDeg, dh, y); });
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

void RotateKeepingSizePolls(EffectContext& ctx, int w, int h, int angleDeg) {
  const int dh = KeptSize(w, h, angleDeg, AngleSinCos(angleDeg)).height;
  const bool preview = ctx.PreviewMode();
  // The rows are polled bottom to top, as the turn polls them between its groups of rows.
  for (int y = dh - 1; y >= 0; --y)
    if (!KeptTurnPoll(ctx, preview, angleDeg, dh, y)) return;
}

void RotateKeepingSizeQuiet(const Bitmap& src, Bitmap& dst, int angleDeg) {
  TurnKeepingSize(src, dst, angleDeg, [](int, int) { return true; });
}

}  // namespace limnara
