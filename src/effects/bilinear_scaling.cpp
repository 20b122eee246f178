#include "effects/geometry.h"

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "gfx/numeric.h"
#include "gfx/prefetch.h"
#include "gfx/thread_pool.h"
#include "gfx/wide_lanes.h"

namespace limnara {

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
LIMNARA_WIDE_LANES_ROUTINE(void, SpreadSourceBytes,
                           (const std::uint8_t* __restrict src, const ColumnTable& columns, std::uint8_t* __restrict l,
                            std::uint8_t* __restrict r)) {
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

LIMNARA_WIDE_LANES_ROUTINE(void, SpreadSteps,
                           (const std::uint8_t* __restrict l, const std::uint8_t* __restrict r,
                            std::int16_t* __restrict step, int bytes)) {
  for (int q = 0; q < bytes; ++q) step[q] = static_cast<std::int16_t>(r[q] - l[q]);
}

// The left pixels alone, for a table with a reach.
LIMNARA_WIDE_LANES_ROUTINE(void, SpreadLeftBytes,
                           (const std::uint8_t* __restrict src, const ColumnTable& columns,
                            std::uint8_t* __restrict l)) {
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
LIMNARA_WIDE_LANES_ROUTINE(void, SpreadStepsWithin,
                           (const std::uint8_t* __restrict l, const std::uint8_t* __restrict reach,
                            std::int16_t* __restrict step, int bytes)) {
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
LIMNARA_WIDE_LANES_BODY void BlendSpreadRows(const std::uint8_t* __restrict u0, const Step* __restrict u1,
                                             const std::uint8_t* __restrict l0, const Step* __restrict l1,
                                             const std::uint32_t* __restrict frac,
                                             const std::uint32_t* __restrict fracSum, std::uint32_t wLower,
                                             std::uint8_t* __restrict out, int bytes) {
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

#else
#define LIMNARA_BLEND_PAIRS 0
#endif

// Fills dst's rows (blue, green and red of each pixel) from a 24-bit source: column(i) gives
// target column i's source column (read with its right neighbour) and fraction, rowOf(r) target
// row r's two source rows and the lower one's weight, the upper one's being Sum minus that.
// `inPairs`: the bytes a blend in 16-bit pairs can take go through it.
template <int Shift, std::uint32_t Half, std::uint32_t Sum, typename Column, typename RowOf>
void ScaleBilinear(const Bitmap& from, Bitmap& dst, [[maybe_unused]] bool inPairs, Column column, RowOf rowOf) {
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
                PrefetchLine(a + k);
          const int n = std::min(kPiece, bytes - q);
          // The bytes from `from` on go through the plain loop.
          const auto blend = [&](const auto* upperRight, const auto* lowerRight) {
            using Step = std::remove_cvref_t<decltype(*upperRight)>;
            int from = 0;
#if LIMNARA_BLEND_PAIRS
            if (inPairs) {
              // Only the first row and rows at a lower weight of 65536 hold a weight that 16 bits do not.
              const bool full = row.wLower == 65536 || Sum - row.wLower == 65536;
              const auto pairs = full ? &BlendSpreadRowsInPairs<Shift, Sum, true, Step>
                                      : &BlendSpreadRowsInPairs<Shift, Sum, false, Step>;
              pairs(upper.left.get() + q, upperRight + q, lower.left.get() + q, lowerRight + q,
                    columns.frac16.data() + q, row.wLower, out + q, n);
              from = n / 32 * 32;
            }
#endif
            const int k = q + from;
            InWideLanes<&BlendSpreadRows<Shift, Half, Sum, Step>>(
                upper.left.get() + k, upperRight + k, lower.left.get() + k, lowerRight + k, columns.frac.data() + k,
                columns.fracSum.data() + k, row.wLower, out + k, n - from);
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

bool PairsFor(BilinearBlend blend) {
  return blend == BilinearBlend::Fastest && BilinearBlendInPairs() && HandWrittenLanes();
}

}  // namespace

bool BilinearBlendInPairs() {
#if LIMNARA_BLEND_PAIRS
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

void ResampleBilinear(const Bitmap& src, Bitmap& dst, BilinearBlend blend) {
  const int sw = src.Width(), sh = src.Height(), dw = dst.Width(), dh = dst.Height();
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  const int stepX = ((sw - 1) << 15) / dw;
  const int stepY = ((sh - 1) << 15) / dh;
  Bitmap copy;
  const Bitmap& from = As24Bit(src, copy);
  // Upper weight 32768 - ly and lower ly; wUR = (lx (32768 - ly)) >> 15 and wLR = (lx ly) >> 15:
  // the right-hand weights without rounding.
  ScaleBilinear<15, 0, 32768>(
      from, dst, PairsFor(blend),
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

void ResizeBilinear(const Bitmap& src, Bitmap& dst, BilinearBlend blend) {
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
      from, dst, PairsFor(blend),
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

}  // namespace limnara
