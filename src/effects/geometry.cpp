#include "effects/geometry.h"

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <type_traits>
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

// The two source rows of a target row of a bilinear scaling and the lower one's weight (the
// upper one's is what the routine's weight sum leaves).
struct BilinearRow {
  int upper, lower;
  std::uint32_t wLower;
};

// Where each target pixel takes its columns from: the byte of its left source pixel and of its
// right neighbour (the same pixel in the last column), and, per target byte, the column
// fraction. The first `paired` pixels have their neighbour right after them and one more byte
// before the row's end, so both pixels are copied with two four-byte moves; the first
// `eightBytes` of them have one byte more still, so one eight-byte load holds both pixels.
struct ColumnTable {
  std::vector<int> left, right;
  std::vector<std::uint32_t> frac, fracSum;
  std::vector<std::uint16_t> frac16;  // frac again, for the blend in 16-bit lanes
  int paired = 0, eightBytes = 0;
  // Enlarging up to about twice, every right neighbour is the pixel itself (in the last column)
  // or the left pixel of one of the next two target pixels, or of one more pixel laid out after
  // the row's last (`lefts` is `left` with it): then only the left pixels are laid out, and
  // `reach` says per target byte how many pixels on its right neighbour's byte lies. Empty
  // where a neighbour lies further. The first `single` pixels of `lefts` have a byte after
  // them in the source row, so each is copied with one four-byte move.
  std::vector<int> lefts;
  std::vector<std::uint8_t> reach;
  int single = 0;
  // Runs of up to five pixels of `lefts` that lie side by side in the source, each copied
  // with one sixteen-byte move that the next run partly overwrites: enlarging, most target
  // pixels take the source pixel after their neighbour's, so a row takes about a third of the
  // moves. `runFrom` and `runTo` are each run's first byte in the source row and in the
  // laid-out row; the runs cover the first `runPixels` pixels, as far as sixteen bytes from a
  // run's start stay inside the source row.
  std::vector<int> runFrom, runTo;
  int runPixels = 0;
  // Before the runs, while each sixteen laid-out bytes come from sixteen source bytes side by
  // side, each such piece is one byte shuffle of them, a load and a store for sixteen bytes
  // where the runs take one for about eight: `pieceFrom` is each piece's lowest source byte and
  // `pieceOrder` its sixteen bytes' places from there. The runs start at the first pixel the
  // pieces do not cover whole.
  std::vector<int> pieceFrom;
  std::vector<std::uint8_t> pieceOrder;
};

// Ranges of target rows handed out one at a time to whichever thread asks first, largest first:
// each a share of the rows still left, down to pieces of about 64 K pixels. A thread that starts
// late, or that the machine stops for a while, then holds up only a small piece at the end,
// where fixed ranges of a quarter of a thread's share had kept the others waiting for it.
class RowPieces {
 public:
  // No more threads than grains of rows: a sprite stays on the calling thread.
  RowPieces(int rows, int width)
      : threads_(std::max(1, std::min(ThreadCount(), (rows + RowGrain(width) - 1) / RowGrain(width)))) {
    // One thread takes all rows at once.
    const int smallest = threads_ == 1 ? rows : std::max(RowGrain(width), 65536 / std::max(1, width));
    for (int begin = 0; begin < rows;) {
      const int left = rows - begin;
      const int size = std::min(left, std::max(smallest, (left + 2 * threads_ - 1) / (2 * threads_)));
      bounds_.push_back(begin);
      begin += size;
    }
    bounds_.push_back(rows);
  }
  int Threads() const { return threads_; }
  // The next piece's rows [begin, end); false when none is left.
  bool Next(int& begin, int& end) const {
    const int k = next_.fetch_add(1);
    if (k + 1 >= static_cast<int>(bounds_.size())) return false;
    begin = bounds_[k];
    end = bounds_[k + 1];
    return true;
  }

 private:
  int threads_;
  std::vector<int> bounds_;
  mutable std::atomic<int> next_{0};
};

// A source row laid out in the target's columns, worked out once per source row and read in
// order by every target row that uses it: each target byte's left source byte and its right
// neighbour's. Where source rows are shared (enlarging), the step from the left byte to the
// right one is also kept in 16 bits, so that the blend reads those lanes as they are (and
// with a reach it is all that is kept of the right neighbours); shrinking, each spread serves
// about one target row and the bytes do.
// Sixteen bytes in one vector register, for the layouts' byte shuffles.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

struct SpreadRow {
  int row = -1;
  // Every element is written before it is read, so none is cleared first.
  std::unique_ptr<std::uint8_t[]> left, right;
  std::unique_ptr<std::int16_t[]> step;
};

// The bytes themselves. Four pixels at a time where the table allows it: each pixel's eight
// bytes from its left byte hold it and its neighbour, and byte shuffles gather the four left
// pixels and the four right ones for one sixteen-byte store each, since this loop is bound by
// its stores (two four-byte stores per pixel took twice as long). Then a four-byte move per
// pixel and row; each store writes bytes past its pixels that the next ones overwrite, and
// the rows have room for the last.
LIMNARA_WIDE_LANES void SpreadSourceBytes(const std::uint8_t* __restrict src, const ColumnTable& columns,
                                          std::uint8_t* __restrict l, std::uint8_t* __restrict r) {
  using Words2 = std::uint64_t __attribute__((vector_size(16)));
  const int pixels = static_cast<int>(columns.left.size()), paired = columns.paired;
  const int* __restrict left = columns.left.data();
  const int* __restrict right = columns.right.data();
  const int quads = columns.eightBytes / 4 * 4;
  for (int i = 0; i < quads; i += 4) {
    std::uint64_t p[4];
    for (int k = 0; k < 4; ++k) std::memcpy(&p[k], src + left[i + k], 8);
    const Bytes16 ab = reinterpret_cast<Bytes16>(Words2{p[0], p[1]});
    const Bytes16 cd = reinterpret_cast<Bytes16>(Words2{p[2], p[3]});
    const Bytes16 lefts = __builtin_shuffle(ab, cd, Bytes16{0, 1, 2, 8, 9, 10, 16, 17, 18, 24, 25, 26, 0, 0, 0, 0});
    const Bytes16 rights = __builtin_shuffle(ab, cd, Bytes16{3, 4, 5, 11, 12, 13, 19, 20, 21, 27, 28, 29, 0, 0, 0, 0});
    std::memcpy(l + i * 3, &lefts, 16);
    std::memcpy(r + i * 3, &rights, 16);
  }
  for (int i = quads; i < paired; ++i) {
    std::memcpy(l + i * 3, src + left[i], 4);
    std::memcpy(r + i * 3, src + left[i] + 3, 4);
  }
  for (int i = paired; i < pixels; ++i)
    for (int c = 0; c < 3; ++c) {
      l[i * 3 + c] = src[left[i] + c];
      r[i * 3 + c] = src[right[i] + c];
    }
}

LIMNARA_WIDE_LANES void SpreadSteps(const std::uint8_t* __restrict l, const std::uint8_t* __restrict r,
                                    std::int16_t* __restrict step, int bytes) {
  for (int q = 0; q < bytes; ++q) step[q] = static_cast<std::int16_t>(r[q] - l[q]);
}

// The left pixels alone, for a table with a reach.
LIMNARA_WIDE_LANES void SpreadLeftBytes(const std::uint8_t* __restrict src, const ColumnTable& columns,
                                        std::uint8_t* __restrict l) {
  const int pieces = static_cast<int>(columns.pieceFrom.size());
  const int* __restrict pieceFrom = columns.pieceFrom.data();
  const std::uint8_t* __restrict pieceOrder = columns.pieceOrder.data();
  for (int k = 0; k < pieces; ++k) {
    Bytes16 bytes, order;
    std::memcpy(&bytes, src + pieceFrom[k], 16);
    std::memcpy(&order, pieceOrder + 16 * k, 16);
    const Bytes16 laid = __builtin_shuffle(bytes, order);
    std::memcpy(l + 16 * k, &laid, 16);
  }
  const int pixels = static_cast<int>(columns.lefts.size()), single = columns.single;
  const int* __restrict left = columns.lefts.data();
  const int runs = static_cast<int>(columns.runFrom.size()), runPixels = columns.runPixels;
  const int* __restrict runFrom = columns.runFrom.data();
  const int* __restrict runTo = columns.runTo.data();
  for (int k = 0; k < runs; ++k) std::memcpy(l + runTo[k], src + runFrom[k], 16);
  for (int i = runPixels; i < single; ++i) std::memcpy(l + i * 3, src + left[i], 4);
  for (int i = std::max(runPixels, single); i < pixels; ++i)
    for (int c = 0; c < 3; ++c) l[i * 3 + c] = src[left[i] + c];
}

// The steps from the left bytes alone, each right neighbour's byte taken `reach` pixels on
// (chosen among bytes, so the lanes stay eight bits wide until the difference). The row of
// left bytes holds two pixels more than the reach can ask for, so every lane's reads stay
// inside it.
LIMNARA_WIDE_LANES void SpreadStepsWithin(const std::uint8_t* __restrict l, const std::uint8_t* __restrict reach,
                                          std::int16_t* __restrict step, int bytes) {
  for (int q = 0; q < bytes; ++q) {
    const std::uint8_t k = reach[q], here = l[q], next = l[q + 3], after = l[q + 6];
    const std::uint8_t right = k == 1 ? next : k == 2 ? after : here;
    step[q] = static_cast<std::int16_t>(static_cast<int>(right) - static_cast<int>(here));
  }
}

// One target row from its two spread source rows. The upper and lower weights add up to Sum
// on every row, so with w = wLower the byte's four-weight sum
// (Sum - w - a) U0 + a U1 + (w - b) L0 + b L1 is Sum U0 + w (L0 - U0) + a (U1 - U0) + b (L1 - L0),
// where the right-hand weights of the column fraction f are b = (f w + Half) >> Shift and
// a = (f (Sum - w) + Half) >> Shift = (fracSum - f w) >> Shift with fracSum = f Sum + Half per
// column: one product f w serves both. fracSum may pass 2^32 (f Sum reaches 2^32 - 1), but
// unsigned arithmetic is modulo 2^32 and the difference, f (Sum - w) + Half < 2^32, is
// exact; the sum itself is at most Sum 255 < 2^25.
// U1 and L1 are the right neighbours' bytes, or with Step of 16 bits the steps U1 - U0 and
// L1 - L0.
template <int Shift, std::uint32_t Half, std::uint32_t Sum, typename Step>
LIMNARA_WIDE_LANES void BlendSpreadRows(const std::uint8_t* __restrict u0, const Step* __restrict u1,
                                        const std::uint8_t* __restrict l0, const Step* __restrict l1,
                                        const std::uint32_t* __restrict frac, const std::uint32_t* __restrict fracSum,
                                        std::uint32_t wLower, std::uint8_t* __restrict out, int bytes) {
  const int w = static_cast<int>(wLower);
  for (int q = 0; q < bytes; ++q) {
    const std::uint32_t fw = frac[q] * wLower;
    const int a = static_cast<int>((fracSum[q] - fw) >> Shift);
    const int b = static_cast<int>((fw + Half) >> Shift);
    const int up = u0[q], low = l0[q];
    int upStep = u1[q], lowStep = l1[q];
    if constexpr (sizeof(Step) == 1) {
      upStep -= up;
      lowStep -= low;
    }
    const int base = static_cast<int>(Sum) * up + w * (low - up);
    out[q] = static_cast<std::uint8_t>((base + a * upStep + b * lowStep) >> Shift);
  }
}

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define LIMNARA_BLEND_PAIRS 1
// The same sums in 16-bit lanes, where the processor multiplies pairs of 16-bit numbers and
// adds the two products in one step, which the compiler does not build from the loop above.
// Sum U0 is (Sum - Carry) U0 + Carry U0, and the first part leaves the shift as U0 itself,
// so the lanes hold Carry U0 + w (L0 - U0) + a (U1 - U0) + b (L1 - L0), Carry being 1 for the
// sum 65537 and 0 for 32768. a, b and w reach 65536 with 16 fraction bits, which a lane takes
// as a - 65536 from 32768 on: the sum is then short by 65536 (U1 - U0), which after the shift
// is U1 - U0 to add back, and the same for b and w. The right-hand weights themselves come
// from the high and low halves of f w (f wU for a, wU = Sum - w): (f w + Half) >> Shift with
// Half = 2^(Shift - 1) when rounding, the carry of the low half being its top bit; without
// rounding (Shift 15) the low half's top bit is the product's bit 15. A weight of 65536 (its
// 16 bits 0) leaves f itself.
#pragma GCC push_options
#pragma GCC target("avx2")
// (f w + Half) >> Shift for sixteen lanes, w given by its low 16 bits and, on a row where a
// weight can be 65536, `full` where it is.
template <int Shift, bool Full>
inline __m256i RightWeights(__m256i f, __m256i w, __m256i full) {
  const __m256i r = _mm256_add_epi16(_mm256_slli_epi16(_mm256_mulhi_epu16(f, w), 16 - Shift),
                                     _mm256_srli_epi16(_mm256_mullo_epi16(f, w), 15));
  return Full ? _mm256_add_epi16(r, _mm256_and_si256(f, full)) : r;
}

inline __m256i WidenBytes(const std::uint8_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// The steps to the right neighbours' bytes, from those bytes or as kept.
inline __m256i Steps16(const std::uint8_t* p, __m256i left) { return _mm256_sub_epi16(WidenBytes(p), left); }
inline __m256i Steps16(const std::int16_t* p, __m256i) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

template <int Shift, std::uint32_t Sum, bool Full, typename Step>
void BlendSpreadRowsInPairs(const std::uint8_t* __restrict u0, const Step* __restrict u1,
                            const std::uint8_t* __restrict l0, const Step* __restrict l1,
                            const std::uint16_t* __restrict frac, std::uint32_t wLower, std::uint8_t* __restrict out,
                            int bytes) {
  static_assert((Shift == 16 && Sum == 65537) || (Shift == 15 && Sum == 32768));
  constexpr int kCarry = Shift == 16 ? 1 : 0;
  const std::uint32_t wUpper = Sum - wLower;
  const __m256i wLow = _mm256_set1_epi16(static_cast<short>(wLower & 0xFFFF));
  const __m256i wUp = _mm256_set1_epi16(static_cast<short>(wUpper & 0xFFFF));
  const __m256i lowFull = _mm256_set1_epi16(wLower == 65536 ? -1 : 0);
  const __m256i upFull = _mm256_set1_epi16(wUpper == 65536 ? -1 : 0);
  const __m256i rowPair = _mm256_set1_epi32(static_cast<int>((kCarry << 16) | (wLower & 0xFFFF)));
  const __m256i rowWrapped = _mm256_set1_epi16(Shift == 16 && wLower >= 32768 ? -1 : 0);
  for (int q = 0; q + 32 <= bytes; q += 32) {
    __m256i half[2];
    for (int h = 0; h < 2; ++h) {
      const int k = q + 16 * h;
      const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(frac + k));
      const __m256i a = RightWeights<Shift, Full>(f, wUp, upFull), b = RightWeights<Shift, Full>(f, wLow, lowFull);
      const __m256i up = WidenBytes(u0 + k), low = WidenBytes(l0 + k);
      const __m256i upStep = Steps16(u1 + k, up), lowStep = Steps16(l1 + k, low);
      const __m256i down = _mm256_sub_epi16(low, up);
      const __m256i pairsLo = _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), _mm256_unpacklo_epi16(upStep, lowStep));
      const __m256i pairsHi = _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), _mm256_unpackhi_epi16(upStep, lowStep));
      const __m256i rowLo = _mm256_madd_epi16(rowPair, _mm256_unpacklo_epi16(down, up));
      const __m256i rowHi = _mm256_madd_epi16(rowPair, _mm256_unpackhi_epi16(down, up));
      // The packing undoes the order in which the unpacking took the lanes.
      __m256i r = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(pairsLo, rowLo), Shift),
                                     _mm256_srai_epi32(_mm256_add_epi32(pairsHi, rowHi), Shift));
      r = _mm256_add_epi16(r, up);
      if constexpr (Shift == 16) {
        r = _mm256_add_epi16(r, _mm256_and_si256(upStep, _mm256_srai_epi16(a, 15)));
        r = _mm256_add_epi16(r, _mm256_and_si256(lowStep, _mm256_srai_epi16(b, 15)));
        r = _mm256_add_epi16(r, _mm256_and_si256(down, rowWrapped));
      }
      half[h] = r;
    }
    const __m256i r = _mm256_permute4x64_epi64(_mm256_packus_epi16(half[0], half[1]), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + q), r);
  }
}
#pragma GCC pop_options

bool BlendInPairs() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#else
#define LIMNARA_BLEND_PAIRS 0
#endif

// Fills dst's rows (blue, green and red of each pixel) from a 24-bit source: column(i) gives
// target column i's source column (read with its right neighbour) and fraction, rowOf(r) target
// row r's two source rows and the lower one's weight, the upper one's being Sum minus that.
template <int Shift, std::uint32_t Half, std::uint32_t Sum, typename Column, typename RowOf>
void ScaleBilinear(const Bitmap& from, Bitmap& dst, Column column, RowOf rowOf) {
  const int sw = from.Width(), dw = dst.Width(), db = dst.BytesPerPixel();
  const int bytes = dw * 3, sourceBytes = sw * 3;
  ColumnTable columns;
  columns.left.resize(dw);
  columns.right.resize(dw);
  columns.frac.resize(bytes);
  columns.fracSum.resize(bytes);
  columns.frac16.resize(bytes);
  bool pairing = true, eight = true;
  for (int i = 0; i < dw; ++i) {
    const auto [x0, f] = column(i);
    columns.left[i] = x0 * 3;
    columns.right[i] = (x0 + 1 < sw ? x0 + 1 : x0) * 3;
    for (int c = 0; c < 3; ++c) {
      columns.frac[i * 3 + c] = f;
      columns.frac16[i * 3 + c] = static_cast<std::uint16_t>(f);
      columns.fracSum[i * 3 + c] = f * Sum + Half;
    }
    pairing = pairing && columns.left[i] + 7 <= sourceBytes;
    if (pairing) columns.paired = i + 1;
    eight = eight && columns.left[i] + 8 <= sourceBytes;
    if (eight) columns.eightBytes = i + 1;
  }
  const bool wide = dst.Height() >= from.Height();
  if (wide) {
    columns.lefts = columns.left;
    // The last pixel's right neighbour, when no target pixel starts from it.
    if (columns.right[dw - 1] != columns.left[dw - 1]) columns.lefts.push_back(columns.right[dw - 1]);
    columns.reach.resize(bytes);
    const int pixels = static_cast<int>(columns.lefts.size());
    for (int i = 0; i < dw && !columns.reach.empty(); ++i) {
      int k = 0;  // how many pixels on the right neighbour is laid out
      while (k <= 2 && (i + k >= pixels || columns.lefts[i + k] != columns.right[i])) ++k;
      if (k > 2)
        columns.reach.clear();
      else
        for (int c = 0; c < 3; ++c) columns.reach[i * 3 + c] = static_cast<std::uint8_t>(k);
    }
    while (columns.single < pixels && columns.lefts[columns.single] + 4 <= sourceBytes) ++columns.single;
    const auto sourceByte = [&](int q) { return columns.lefts[q / 3] + q % 3; };
    for (int q0 = 0; q0 + 16 <= pixels * 3; q0 += 16) {
      int from = sourceByte(q0), to = from;
      for (int t = 1; t < 16; ++t) {
        from = std::min(from, sourceByte(q0 + t));
        to = std::max(to, sourceByte(q0 + t));
      }
      if (to - from >= 16 || from + 16 > sourceBytes) break;
      columns.pieceFrom.push_back(from);
      for (int t = 0; t < 16; ++t) columns.pieceOrder.push_back(static_cast<std::uint8_t>(sourceByte(q0 + t) - from));
    }
    int& i = columns.runPixels;
    i = static_cast<int>(columns.pieceFrom.size()) * 16 / 3;
    while (i < pixels && columns.lefts[i] + 16 <= sourceBytes) {
      int k = 1;
      while (k < 5 && i + k < pixels && columns.lefts[i + k] == columns.lefts[i] + 3 * k) ++k;
      columns.runFrom.push_back(columns.lefts[i]);
      columns.runTo.push_back(i * 3);
      i += k;
    }
  }
  const bool within = !columns.reach.empty();
  const RowPieces rowPieces(dst.Height(), dw);
  ParallelFor(rowPieces.Threads(), 1, [&](int, int) {
    SpreadRow spread[2];
    for (SpreadRow& s : spread) {
      if (within) {
        // Cleared, so that the lanes past the laid-out pixels read set bytes (never used); room
        // for the last run's sixteen bytes.
        s.left = std::make_unique<std::uint8_t[]>(bytes + 16);
      } else {
        s.left = std::make_unique_for_overwrite<std::uint8_t[]>(bytes + 16);
        s.right = std::make_unique_for_overwrite<std::uint8_t[]>(bytes + 16);
      }
      if (wide) s.step = std::make_unique_for_overwrite<std::int16_t[]>(bytes);
    }
    // The spread of source row y, kept when it is already there; otherwise it takes the place
    // of a row other than `partner`, the target row's other source row.
    auto spreadOf = [&](int y, int partner) -> const SpreadRow& {
      for (SpreadRow& s : spread)
        if (s.row == y) return s;
      SpreadRow& s = spread[spread[0].row == partner ? 1 : 0];
      if (within) {
        SpreadLeftBytes(from.ScanLine(y), columns, s.left.get());
        SpreadStepsWithin(s.left.get(), columns.reach.data(), s.step.get(), bytes);
      } else {
        SpreadSourceBytes(from.ScanLine(y), columns, s.left.get(), s.right.get());
        if (wide) SpreadSteps(s.left.get(), s.right.get(), s.step.get(), bytes);
      }
      s.row = y;
      return s;
    };
    std::vector<std::uint8_t> line(db == 3 ? 0 : bytes);
    int begin = 0, end = 0;
    // Rows are reached one by one, so a one-row target needs no second row.
    while (rowPieces.Next(begin, end))
      for (int r = begin; r < end; ++r) {
        const BilinearRow row = rowOf(r);
        const SpreadRow& upper = spreadOf(row.upper, row.lower);
        const SpreadRow& lower = spreadOf(row.lower, row.upper);
        // Source rows that the next target row will spread and this one does not hold are
        // asked for from memory a little at a time while this row blends, so that they arrive in
        // the background (shrinking, each target row reads rows of its own).
        const std::uint8_t* ahead[2] = {nullptr, nullptr};
        if (r + 1 < end) {
          const BilinearRow next = rowOf(r + 1);
          if (next.upper != row.upper && next.upper != row.lower) ahead[0] = from.ScanLine(next.upper);
          if (next.lower != row.upper && next.lower != row.lower && next.lower != next.upper)
            ahead[1] = from.ScanLine(next.lower);
        }
        std::uint8_t* out = db == 3 ? dst.ScanLine(r) : line.data();
        // The next rows' source lines are asked for a piece at a time: small pieces keep each
        // burst of requests within what the processor can have on the way from memory at once,
        // where a larger burst would wait for free places.
        constexpr int kPiece = 512;
        const int pieces = (bytes + kPiece - 1) / kPiece;
        const int linesPerPiece = (sourceBytes / 64 + pieces) / pieces;
        for (int q = 0, piece = 0; q < bytes; q += kPiece, ++piece) {
          for (const std::uint8_t* a : ahead)
            if (a)
              for (int k = piece * linesPerPiece * 64; k < std::min(sourceBytes, (piece + 1) * linesPerPiece * 64);
                   k += 64)
                __builtin_prefetch(a + k);
          const int n = std::min(kPiece, bytes - q);
          // The bytes from `from` on go through the plain loop.
          const auto blend = [&](const auto* upperRight, const auto* lowerRight) {
            int from = 0;
#if LIMNARA_BLEND_PAIRS
            if (BlendInPairs()) {
              // Only the first row and rows at a lower weight of 65536 hold a weight that 16 bits do not.
              using Step = std::remove_cvref_t<decltype(*upperRight)>;
              const bool full = row.wLower == 65536 || Sum - row.wLower == 65536;
              const auto pairs = full ? &BlendSpreadRowsInPairs<Shift, Sum, true, Step>
                                      : &BlendSpreadRowsInPairs<Shift, Sum, false, Step>;
              pairs(upper.left.get() + q, upperRight + q, lower.left.get() + q, lowerRight + q,
                    columns.frac16.data() + q, row.wLower, out + q, n);
              from = n / 32 * 32;
            }
#endif
            const int k = q + from;
            BlendSpreadRows<Shift, Half, Sum>(upper.left.get() + k, upperRight + k, lower.left.get() + k,
                                              lowerRight + k, columns.frac.data() + k, columns.fracSum.data() + k,
                                              row.wLower, out + k, n - from);
          };
          if (wide)
            blend(upper.step.get(), lower.step.get());
          else
            blend(upper.right.get(), lower.right.get());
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
  // Upper weight 32768 - ly and lower ly; wUR = (lx (32768 - ly)) >> 15 and wLR = (lx ly) >> 15:
  // the right-hand weights without rounding.
  ScaleBilinear<15, 0, 32768>(
      from, dst,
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
        return BilinearRow{upper, lower, ly};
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
  // wU = 65536 - (fy & 0xFFFF) and wD = (fy & 0xFFFF) + 1, 65537 together; a = MulDiv(f, wU,
  // 65536) and b = MulDiv(f, wD, 65536): the right-hand weights rounded.
  ScaleBilinear<16, 32768, 65537>(
      from, dst,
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
        return BilinearRow{upper, lower, (fy & 0xFFFF) + 1};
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
  return {std::abs(Round(h * sc.s)) + std::abs(Round(w * sc.c)), std::abs(Round(w * sc.s)) + std::abs(Round(h * sc.c))};
}

// Where n neighbouring target pixels of one row read the source, as byte offsets from its first
// row, from their columns' products: the sums and roundings of the mapping per pixel. Each
// vector lane does the same double-precision steps a pixel alone would, so the lanes give the
// same positions. Every picture's bytes can be counted in an int.
static_assert(kMaxPicturePixels * 4 + static_cast<std::int64_t>(kMaxPictureSide) * 4 < (std::int64_t{1} << 31));
LIMNARA_WIDE_LANES void SourceOffsets(const double* __restrict uc, const double* __restrict us, double vs, double vc,
                                      int halfW, int halfH, int stride, int bytesPerPixel, int n,
                                      int* __restrict offsets) {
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
    for (int i = 0; i < n; i += 2) __builtin_prefetch(base + row.offsets[i]);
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
  for (int j = 0; j < n; ++j)
    __builtin_prefetch(
        reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(rows[j]) + static_cast<std::uintptr_t>(column)));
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
