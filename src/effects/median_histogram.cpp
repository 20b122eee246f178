#include "effects/median_histogram.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/rank_network.h"
#include "gfx/prefetch.h"
#include "gfx/thread_pool.h"
#include "gfx/wide_lanes.h"

namespace limnara {

ChannelHistogram ZeroHistogram{};
ChannelHistogram MedianHistogram{};
std::int32_t MedianRank = 0;
std::int32_t MedianLastIndex = 0;

namespace {

// Rows or columns polled for a cancel and then filtered side by side.
constexpr int kMedianSlice = 64;
constexpr int kColumnSlice = 512;

// The counts of one sliding window in one channel, with the level of a chosen rank kept up to
// date as values come and go. The level of rank k (counted from 1) is the smallest a whose
// running count from 0 reaches k; `below` counts the values under the current level, so the
// level only has to step as far as the window's contents moved it.
struct RankTracker {
  std::array<std::int32_t, 256> counts{};
  int level = 0;
  int below = 0;

  void Clear() {
    counts.fill(0);
    level = 0;
    below = 0;
  }
  void Add(int v) {
    ++counts[v];
    below += v < level;
  }
  void Remove(int v) {
    --counts[v];
    below -= v < level;
  }
  // The window must hold at least `rank` values, rank >= 1.
  int Seek(int rank) {
    while (below >= rank) below -= counts[--level];
    while (below + counts[level] < rank) below += counts[level++];
    return level;
  }
  // The level right above rank's level in sorted order: the same level while it holds more
  // values, else the next level that holds any.
  int Next(int rank) const {
    if (below + counts[level] > rank) return level;
    int a = level + 1;
    while (counts[a] == 0) ++a;
    return a;
  }
};

// One row of windows sliding right over the `count` rows `rows` (pixels `bpp` bytes apart,
// `width` pixels wide): the window of output column x covers the columns x + first to x + last
// that lie in [0, width), and pick(tracker, n) gives a channel's value from its counts of the
// window's n values. Each step trades one column for the next, so the counts stay in the
// nearest cache however wide the row is.
template <typename Pick>
void SlideRowOfWindows(const std::uint8_t* const* rows, int count, int bpp, int width, int first, int last, int x0,
                       int x1, std::array<RankTracker, 3>& channels, std::uint8_t* out, Pick pick) {
  auto column = [&](int px, auto change) {
    if (px < 0 || px >= width) return;
    for (int k = 0; k < count; ++k) {
      const std::uint8_t* p = rows[k] + px * bpp;
      for (int c = 0; c < 3; ++c) change(channels[c], p[c]);
    }
  };
  auto add = [](RankTracker& t, int v) { t.Add(v); };
  auto remove = [](RankTracker& t, int v) { t.Remove(v); };
  for (auto& t : channels) t.Clear();
  for (int px = x0 + first; px <= x0 + last; ++px) column(px, add);
  for (int x = x0; x < x1; ++x) {
    if (x > x0) {
      column(x + first - 1, remove);
      column(x + last, add);
    }
    const int n = (std::min(x + last, width - 1) - std::max(x + first, 0) + 1) * count;
    for (int c = 0; c < 3; ++c) out[x * 3 + c] = static_cast<std::uint8_t>(pick(channels[c], n));
  }
}

// Windows up to this side take their rank from a network of minimum and maximum steps over
// column-sorted values (rank_network.h); larger ones slide a histogram.
constexpr int kLargestNetworkSide = 5;

// The columns of windows of side s sorted, for the sides the networks cover but 3, whose
// windows sort their columns as they go.
LIMNARA_WIDEST_LANES_ROUTINE(void, SortWindowColumns,
                             (int s, const std::uint8_t* const* rows, std::uint8_t* sorted, int pitch, int bytes)) {
  using namespace rank_network;
  switch (s) {
    case 2: SortColumns<2>(rows, sorted, pitch, bytes); break;
    case 4: SortColumns<4>(rows, sorted, pitch, bytes); break;
    case 5: SortColumns<5>(rows, sorted, pitch, bytes); break;
    default: break;
  }
}

// The value of `rank` (counted from 0) of s x s windows of blue-green-red pixels, from their
// sorted columns: the square filter's rank (s * s - 1) / 2 - 1 for s = 2, 4 and 5, and the
// middle of the clipped filter's full windows of side 5.
LIMNARA_WIDEST_LANES_ROUTINE(void, SelectWindowRank,
                             (int s, int rank, const std::uint8_t* sorted, int pitch, std::uint8_t* out, int bytes)) {
  using namespace rank_network;
  switch (s * 100 + rank) {
    case 200: SelectRank<2, 0, 3>(sorted, pitch, out, bytes); break;
    case 406: SelectRank<4, 6, 3>(sorted, pitch, out, bytes); break;
    case 511: SelectRank<5, 11, 3>(sorted, pitch, out, bytes); break;
    case 512: SelectRank<5, 12, 3>(sorted, pitch, out, bytes); break;
    default: break;
  }
}

// The value of `rank` (counted from 0) of 3 x 3 windows of blue-green-red pixels straight from
// their three rows: the square filter's rank 3 and the clipped filter's middle, 4.
LIMNARA_WIDEST_LANES_ROUTINE(void, SortAndSelectOfThree,
                             (int rank, const std::uint8_t* const* rows, std::uint8_t* out, int bytes)) {
  using namespace rank_network;
  switch (rank) {
    case 3: SortAndSelectFourthOfNine<3>(rows, out, bytes); break;
    case 4: SortAndSelectMiddleOfNine<3>(rows, out, bytes); break;
    default: break;
  }
}

// The middles of the clipped filter's 3 x 3 windows on two neighbouring output rows at once,
// out0's from rows[0..3) and out1's from rows[1..4). (The square filter's fourth of nine gains
// nothing from the same: its network's two windows spill registers.)
LIMNARA_WIDEST_LANES_ROUTINE(void, SortAndSelectTwoMiddlesOfThree,
                             (const std::uint8_t* const* rows, std::uint8_t* out0, std::uint8_t* out1, int bytes)) {
  rank_network::SortAndSelectTwoMiddlesOfNine<3>(rows, out0, out1, bytes);
}

// Calls kernel(q0, q1) over [0, bytes) a chunk at a time, asking for the lines of the rows
// `ahead` (rows the next call reads first, `aheadBytes` long each, null where none) a few at a
// time between the chunks: the lines arrive while the row is filtered, and the requests never
// all wait for free line buffers at once.
template <typename Kernel>
void InChunksAskingAhead(int bytes, std::initializer_list<const std::uint8_t*> ahead, int aheadBytes, Kernel kernel) {
  constexpr int kChunk = 512;
  for (int q0 = 0; q0 < bytes; q0 += kChunk) {
    const int q1 = std::min(bytes, q0 + kChunk);
    const int a1 = q1 == bytes ? aheadBytes : std::min(aheadBytes, q1);
    for (const std::uint8_t* row : ahead)
      if (row)
        for (int b = q0; b < a1; b += 64) PrefetchLine(row + b);
    kernel(q0, q1);
  }
}

// SortAndSelectOfThree through InChunksAskingAhead.
void SortAndSelectOfThreeAskingAhead(int rank, const std::uint8_t* const* rows, std::uint8_t* out, int bytes,
                                     const std::uint8_t* ahead, int aheadBytes) {
  InChunksAskingAhead(bytes, {ahead}, aheadBytes, [&](int q0, int q1) {
    const std::array<const std::uint8_t*, 3> from{rows[0] + q0, rows[1] + q0, rows[2] + q0};
    SortAndSelectOfThree(rank, from.data(), out + q0, q1 - q0);
  });
}

// Output bytes [0, bytes) of one row of windows of side s: the rank's value over the columns of
// `sorted` (rows `pitch` bytes apart), whose bytes [at, at + count) are the sorted columns of
// `rows` and are sorted here; the bytes outside that range are already in place. Both steps go
// through the row a chunk at a time.
void SortAndSelectInChunks(int s, int rank, const std::uint8_t* const* rows, std::uint8_t* sorted, int at,
                           int count, int pitch, std::uint8_t* out, int bytes) {
  constexpr int kChunk = 1536;
  std::array<const std::uint8_t*, kLargestNetworkSide> from{};
  int done = 0;  // bytes of [at, at + count) sorted so far
  for (int q0 = 0; q0 < bytes; q0 += kChunk) {
    const int q1 = std::min(bytes, q0 + kChunk);
    // The windows of bytes [q0, q1) read the sorted bytes up to q1 + 3 (s - 1).
    const int need = std::min(count, q1 + 3 * (s - 1) - at);
    if (need > done) {
      for (int m = 0; m < s; ++m) from[m] = rows[m] + done;
      SortWindowColumns(s, from.data(), sorted + at + done, pitch, need - done);
      done = need;
    }
    SelectWindowRank(s, rank, sorted + q0, pitch, out + q0, q1 - q0);
  }
}

// Sorts N values in place through the sorting network for their count: no branch depends on
// the values, whose order a border window's few values would otherwise make the processor
// guess wrong about half the time. Inlined with constant indices, the values stay in registers.
template <int N>
[[gnu::always_inline]] inline void SortFew(std::array<std::uint8_t, N>& v) {
  using namespace rank_network;
  static_assert(Sorts(kSort<N>, N), "the network must sort every input");
  ApplyAll<kSortNetwork<N>>(v, std::make_index_sequence<kSortNetwork<N>.count>{});
  const std::array<std::uint8_t, N> wires = v;
  for (int m = 0; m < N; ++m) v[m] = wires[kSort<N>.order[m]];
}

template <int N>
void SortFewAt(std::uint8_t* v) {
  std::array<std::uint8_t, N> a;
  std::copy_n(v, N, a.begin());
  SortFew<N>(a);
  std::copy_n(a.begin(), N, v);
}

// Sorts a few values in place.
void SortSmall(std::uint8_t* v, int n) {
  switch (n) {
    case 2: SortFewAt<2>(v); break;
    case 3: SortFewAt<3>(v); break;
    case 4: SortFewAt<4>(v); break;
    case 5: SortFewAt<5>(v); break;
    case 6: SortFewAt<6>(v); break;
    case 7: SortFewAt<7>(v); break;
    case 8: SortFewAt<8>(v); break;
    case 9: SortFewAt<9>(v); break;
    default: std::sort(v, v + n); break;
  }
}

// The middle value of a clipped window of Rows x Cols values, and for an even count the mean of
// the two middle ones rounded down: `rows` are the window's rows, `at` the byte of its first
// column and channel, its columns `step` bytes apart.
template <int Rows, int Cols>
int MiddleOfWindow(const std::uint8_t* const* rows, int at, int step) {
  constexpr int n = Rows * Cols;
  std::array<std::uint8_t, n> v;
  for (int i = 0; i < Rows; ++i)
    for (int j = 0; j < Cols; ++j) v[i * Cols + j] = rows[i][at + j * step];
  SortFew<n>(v);
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// MiddleOfWindow for the shapes a 3 x 3 window takes at the border.
int MiddleOfClippedThree(int rowCount, int columnCount, const std::uint8_t* const* rows, int at, int step) {
  switch (rowCount * 4 + columnCount) {
    case 1 * 4 + 1: return rows[0][at];
    case 1 * 4 + 2: return MiddleOfWindow<1, 2>(rows, at, step);
    case 1 * 4 + 3: return MiddleOfWindow<1, 3>(rows, at, step);
    case 2 * 4 + 1: return MiddleOfWindow<2, 1>(rows, at, step);
    case 2 * 4 + 2: return MiddleOfWindow<2, 2>(rows, at, step);
    case 2 * 4 + 3: return MiddleOfWindow<2, 3>(rows, at, step);
    case 3 * 4 + 1: return MiddleOfWindow<3, 1>(rows, at, step);
    case 3 * 4 + 2: return MiddleOfWindow<3, 2>(rows, at, step);
    default: return MiddleOfWindow<3, 3>(rows, at, step);
  }
}

// The square filter through the widened copy without making it: the copy's column X and row Y
// show the source's X - s and Y - s where those lie in the picture, else the source's X and Y
// where those do (the bands before), else white. The four draws that make the copy overlap so
// that the later one wins, and the later ones are those further right, then further down.
struct WidenedSource {
  const Bitmap& src;
  int s;
  int Row(int y) const { return y >= s && y < s + src.Height() ? y - s : y < src.Height() ? y : -1; }
  int Column(int x) const { return x >= s && x < s + src.Width() ? x - s : x < src.Width() ? x : -1; }
  // The source rows of the copy's rows i .. i + s - 1 (-1 where white) and their lines, `white`
  // standing in for the white ones.
  void WindowRows(int i, int* sourceRows, const std::uint8_t** rows, const std::uint8_t* white) const {
    for (int m = 0; m < s; ++m) {
      sourceRows[m] = Row(i + m);
      rows[m] = sourceRows[m] >= 0 ? src.ScanLine(sourceRows[m]) : white;
    }
  }
};

// Rows [begin, end) of the square filter's 3 x 3 windows for 24-bit sources. The windows of the
// result's inner columns lie on three of the source's columns (or white rows), taken from the
// rows as they stand; the first and last column's windows reach into the repeated or white
// columns and sort their nine values outright.
void MedianRowsOfThree(const Bitmap& src, Bitmap& result, int begin, int end, const std::vector<std::uint8_t>& white) {
  constexpr int s = 3;
  constexpr int kRank = (s * s - 1) / 2 - 1;  // counted from 0
  const int w = src.Width(), h = src.Height();
  const int offset = s - (s >> 1);
  const WidenedSource wide{src, s};
  std::array<const std::uint8_t*, s> rows{};
  std::array<int, s> sourceRows{};
  std::array<std::uint8_t, s * s> v{};
  for (int i = begin; i < end; ++i) {
    const int y = i - offset;
    if (y < 0 || y >= h) continue;
    wide.WindowRows(i, sourceRows.data(), rows.data(), white.data());
    std::uint8_t* out = result.ScanLine(y);
    for (int x = 0; x < w; x = x == 0 && w > 2 ? w - 1 : x + 1) {
      for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < s; ++k) {
          const int sx = wide.Column(x + offset + k);
          for (int m = 0; m < s; ++m)
            v[k * s + m] = sx >= 0 && sourceRows[m] >= 0 ? src.ScanLine(sourceRows[m])[sx * 3 + c] : 255;
        }
        SortFew<s * s>(v);
        out[x * 3 + c] = v[kRank];
      }
    }
    const int next = i + 1 < end ? wide.Row(i + s) : -1;
    if (w > 2)
      SortAndSelectOfThreeAskingAhead(kRank, rows.data(), out + 3, (w - 2) * 3, next >= 0 ? src.ScanLine(next) : nullptr,
                                      w * 3);
  }
}

// Rows [begin, end) of the square filter's windows, for sides the networks cover and 24-bit
// sources: the windows' columns are sorted once per row and shared by the s windows that
// contain them.
void MedianRowsByNetwork(const Bitmap& src, Bitmap& result, int s, int rank, int begin, int end,
                         const std::vector<std::uint8_t>& white) {
  const int w = src.Width(), h = src.Height();
  const int offset = s - (s >> 1);
  const WidenedSource wide{src, s};
  // Columns offset .. offset + w + s - 2 of the widened copy, rank m of each at row m.
  const int columns = w + s - 1;
  const int pitch = columns * 3;
  std::vector<std::uint8_t> sorted(static_cast<std::size_t>(pitch) * s);
  std::array<const std::uint8_t*, kLargestNetworkSide> rows{};
  std::array<int, kLargestNetworkSide> sourceRows{};
  std::array<std::uint8_t, kLargestNetworkSide> v{};
  for (int i = begin; i < end; ++i) {
    const int y = i - offset;
    if (y < 0 || y >= h) continue;
    wide.WindowRows(i, sourceRows.data(), rows.data(), white.data());
    // The columns before s repeat the source's first ones; those after s + w - 1 are white.
    for (int x = offset; x < offset + columns; x = x + 1 == s ? s + w : x + 1) {
      const int sx = x < s ? wide.Column(x) : -1;
      for (int c = 0; c < 3; ++c) {
        for (int m = 0; m < s; ++m)
          v[m] = sx >= 0 && sourceRows[m] >= 0 ? src.ScanLine(sourceRows[m])[sx * 3 + c] : 255;
        SortSmall(v.data(), s);
        for (int m = 0; m < s; ++m) sorted[m * pitch + (x - offset) * 3 + c] = v[m];
      }
    }
    // The columns from s on show the source's columns (or white rows) in order: sorted and
    // taken from in chunks, so that what a chunk sorts is still in the nearest cache when its
    // windows are read.
    SortAndSelectInChunks(s, rank, rows.data(), sorted.data(), (s - offset) * 3, w * 3, pitch, result.ScanLine(y),
                          w * 3);
  }
}

// Columns [begin, end) of rows [rowBegin, rowEnd) of the clipped median for r = 1 or 2 and
// 24-bit pictures. Full windows, (2r + 1)^2 values, take their middle from the network over the
// columns sorted once per row; the clipped ones near the border sort their few values, each
// row's right after its full windows, while the row's source lines are still in the cache.
void ClippedMedianColumnsByNetwork(const Bitmap& bmp, Bitmap& result, int r, int begin, int end, int rowBegin,
                                   int rowEnd) {
  const int w = bmp.Width(), h = bmp.Height(), s = 2 * r + 1;
  const int first = std::max(begin, r), last = std::min(end, w - r);  // full windows: [first, last)
  const bool full = first < last && h >= s;
  const int pitch = full ? (last - first + 2 * r) * 3 : 0;
  // Side 3 sorts its columns in registers.
  std::vector<std::uint8_t> sorted(r == 1 ? 0 : static_cast<std::size_t>(pitch) * s);
  std::array<const std::uint8_t*, kLargestNetworkSide> rows{};
  std::array<std::uint8_t, kLargestNetworkSide * kLargestNetworkSide> v{};
  std::array<const std::uint8_t*, kLargestNetworkSide> windowRows{};
  auto clipped = [&](int x, int y) {
    const int x0 = std::max(x - r, 0), x1 = std::min(x + r, w - 1);
    const int y0 = std::max(y - r, 0), y1 = std::min(y + r, h - 1);
    if (r == 1) {
      for (int py = y0; py <= y1; ++py) windowRows[py - y0] = bmp.ScanLine(py);
      for (int c = 0; c < 3; ++c)
        result.ScanLine(y)[x * 3 + c] =
            static_cast<std::uint8_t>(MiddleOfClippedThree(y1 - y0 + 1, x1 - x0 + 1, windowRows.data(), x0 * 3 + c, 3));
      return;
    }
    for (int c = 0; c < 3; ++c) {
      int n = 0;
      for (int py = y0; py <= y1; ++py)
        for (int px = x0; px <= x1; ++px) v[n++] = bmp.ScanLine(py)[px * 3 + c];
      // The middle value, and for an even count the largest of those below it; few values are
      // sorted outright.
      int value;
      if (n <= 9) {
        SortSmall(v.data(), n);
        value = n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
      } else {
        std::nth_element(v.begin(), v.begin() + n / 2, v.begin() + n);
        const int upper = v[n / 2];
        value = n % 2 == 1 ? upper : (*std::max_element(v.begin(), v.begin() + n / 2) + upper) / 2;
      }
      result.ScanLine(y)[x * 3 + c] = static_cast<std::uint8_t>(value);
    }
  };
  auto borders = [&](int y) {
    for (int x = begin; x < first; ++x) clipped(x, y);
    for (int x = last; x < end; ++x) clipped(x, y);
  };
  for (int y = rowBegin; y < rowEnd; ++y) {
    if (!full || y < r || y >= h - r) {
      for (int x = begin; x < end; ++x) clipped(x, y);
      continue;
    }
    if (r == 1 && y + 1 < std::min(rowEnd, h - r)) {
      // Two rows of full windows at once, sharing their two middle rows.
      std::array<const std::uint8_t*, 4> four{};
      for (int m = 0; m < 4; ++m) four[m] = bmp.ScanLine(y - 1 + m) + (first - 1) * 3;
      auto next = [&](int py) { return py < std::min(h, rowEnd + 1) ? bmp.ScanLine(py) + (first - 1) * 3 : nullptr; };
      std::uint8_t* out0 = result.ScanLine(y) + first * 3;
      std::uint8_t* out1 = result.ScanLine(y + 1) + first * 3;
      InChunksAskingAhead((last - first) * 3, {next(y + 3), next(y + 4)}, pitch, [&](int q0, int q1) {
        const std::array<const std::uint8_t*, 4> from{four[0] + q0, four[1] + q0, four[2] + q0, four[3] + q0};
        SortAndSelectTwoMiddlesOfThree(from.data(), out0 + q0, out1 + q0, q1 - q0);
      });
      borders(y);
      borders(y + 1);
      ++y;
      continue;
    }
    for (int m = 0; m < s; ++m) rows[m] = bmp.ScanLine(y - r + m) + (first - r) * 3;
    if (r == 1)
      SortAndSelectOfThreeAskingAhead(s * s / 2, rows.data(), result.ScanLine(y) + first * 3, (last - first) * 3,
                                      y + 1 < rowEnd && y + 2 < h ? bmp.ScanLine(y + 2) + (first - r) * 3 : nullptr,
                                      pitch);
    else
      SortAndSelectInChunks(s, s * s / 2, rows.data(), sorted.data(), 0, pitch, pitch, result.ScanLine(y) + first * 3,
                            (last - first) * 3);
    borders(y);
  }
}

}  // namespace

int HistogramMedian(std::span<const std::int16_t> values, int startMin) {
  MedianHistogram = ZeroHistogram;
  // A window shorter than the filter's state says is counted as far as it goes; values that
  // are not channel levels are not counted.
  const std::size_t n = std::min<std::size_t>(values.size(), MedianLastIndex < 0 ? 0 : MedianLastIndex + 1);
  for (std::size_t k = 0; k < n; ++k)
    if (values[k] >= 0 && values[k] <= 255) ++MedianHistogram[values[k]];
  int running = 0;
  for (int a = std::max(startMin, 0); a <= 255; ++a) {
    running += MedianHistogram[a];
    if (running >= MedianRank) return a;
  }
  return 0;
}

void MedianFilter(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int size, int phase, int phases) {
  const int s = std::clamp(size, 2, 11);
  const int w = src.Width(), h = src.Height();
  if (w <= 0 || h <= 0) return;

  MedianRank = (s * s - 1) >> 1;
  MedianLastIndex = s * s - 1;
  const int rank = MedianRank;

  // Only the windows whose top-left is (x + offset, y + offset) in the widened copy make the
  // result; the others are never computed.
  const int offset = s - (s >> 1);
  // Every pixel is written before the result replaces dst.
  Bitmap result = Bitmap::ForOverwrite(w, h);
  const int total = h - s - 1;
  auto poll = [&](int i) {
    // Pictures of at most s + 1 rows have no positive total to report against.
    if (total > 0) ReportProgress(ctx, i, total, phase, phases);
    if (!ctx.PreviewMode()) ctx.ProcessMessages();
    return !ctx.CancelRequested();
  };
  std::function<void(int, int)> filterRows;
  Bitmap padded;
  std::vector<std::uint8_t> white;
  const bool network = s <= kLargestNetworkSide && src.BytesPerPixel() == 3;
  if (network) {
    white.assign(static_cast<std::size_t>(w) * 3, 255);
    filterRows = [&](int begin, int end) {
      if (s == 3)
        MedianRowsOfThree(src, result, begin, end, white);
      else
        MedianRowsByNetwork(src, result, s, rank - 1, begin, end, white);
    };
  } else {
    const int pw = w + 2 * s, ph = h + 2 * s;
    padded = Bitmap(pw, ph);
    padded.canvas().Draw(0, 0, src);
    padded.canvas().Draw(0, s, src);
    padded.canvas().Draw(s, 0, src);
    padded.canvas().Draw(s, s, src);
    // Each row's window slides one column at a time, trading one column of s values for the
    // next, and keeps its rank's level by counting: the same level a fresh count of every
    // window would find.
    filterRows = [&, pw](int begin, int end) {
      std::array<RankTracker, 3> channels;
      std::array<const std::uint8_t*, 11> rows{};
      for (int i = begin; i < end; ++i) {
        const int y = i - offset;
        if (y < 0 || y >= h) continue;
        for (int k = 0; k < s; ++k) rows[k] = padded.ScanLine(i + k);
        SlideRowOfWindows(rows.data(), s, 3, pw, offset, offset + s - 1, 0, w, channels, result.ScanLine(y),
                          [rank](RankTracker& t, int) { return t.Seek(rank); });
      }
    };
  }
  if (network) {
    // The networks' windows are quick: every row is polled first, and as a cancel leaves dst
    // as it was, a cancel at any of them leaves nothing to filter; otherwise the rows go to
    // every thread at once.
    for (int i = 0; i < h + s; ++i)
      if (!poll(i)) return;
    ParallelFor(h + s, RowGrain(w), filterRows);
  } else if (!ParallelForPolled(h + s, kMedianSlice, 1, filterRows, poll)) {
    return;
  }
  dst = std::move(result);
}

void ChannelHistograms(Bitmap& bmp, ChannelHistogram& red, ChannelHistogram& green, ChannelHistogram& blue) {
  red.fill(0);
  green.fill(0);
  blue.fill(0);
  bmp.SetPixelFormat(PixelFormat::pf24bit);
  const int w = bmp.Width(), h = bmp.Height();
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = bmp.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      ++blue[row[x * 3]];
      ++green[row[x * 3 + 1]];
      ++red[row[x * 3 + 2]];
    }
  }
}

HistogramWeights CumulateHistogram(const HistogramWeights& weights) {
  HistogramWeights sums;
  sums[0] = weights[0];
  for (int i = 1; i < 256; ++i)
    sums[i] = static_cast<float>(static_cast<double>(sums[i - 1]) + static_cast<double>(weights[i]));
  return sums;
}

void EqualizeHistogram(Bitmap& bmp, float exponent) {
  ChannelHistogram counts[3];  // red, green, blue
  ChannelHistograms(bmp, counts[0], counts[1], counts[2]);
  if (bmp.Empty()) return;

  std::array<std::uint8_t, 256> maps[3];
  for (int ch = 0; ch < 3; ++ch) {
    HistogramWeights weights;
    for (int i = 0; i < 256; ++i) {
      // The count as a single, its power through the exponential in double precision.
      const float count = static_cast<float>(counts[ch][i]);
      weights[i] = count == 0.0f ? 0.0f
                                 : static_cast<float>(std::exp(static_cast<double>(exponent) *
                                                               std::log(static_cast<double>(count))));
    }
    float total = 0.0f;
    for (int i = 0; i < 256; ++i) total = static_cast<float>(static_cast<double>(total) + weights[i]);
    const HistogramWeights cdf = CumulateHistogram(weights);
    const double scale = 255.0 / static_cast<double>(total);
    for (int i = 0; i < 256; ++i) maps[ch][i] = static_cast<std::uint8_t>(static_cast<int>(scale * cdf[i]));
  }

  const int w = bmp.Width(), h = bmp.Height();
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = bmp.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = row + x * 3;
      p[0] = maps[2][p[0]];
      p[1] = maps[1][p[1]];
      p[2] = maps[0][p[2]];
    }
  }
}

void SortByteArray(std::span<std::uint8_t> values, bool ascending) {
  std::array<std::size_t, 256> counts{};
  for (const std::uint8_t v : values) ++counts[v];
  std::size_t k = 0;
  for (int step = 0; step < 256; ++step) {
    const int v = ascending ? step : 255 - step;
    for (std::size_t n = counts[v]; n > 0; --n) values[k++] = static_cast<std::uint8_t>(v);
  }
}

Bitmap CreateMedianFiltered(EffectContext& ctx, const Bitmap& bmp, int size) {
  const int w = bmp.Width(), h = bmp.Height(), bpp = bmp.BytesPerPixel();
  // Every column is written, or whitened when a cancel stops the filter before it.
  Bitmap result = Bitmap::ForOverwrite(w, h);
  // A negative size would leave the window empty, without a middle.
  const int r = std::max(size / 2, 0);

  // Each row's clipped window slides right, trading its left column for a new right one. The
  // median is the value at index (n - 1) / 2 of the sorted window, and for an even n also the
  // one after it, exactly as sorting every window would find them. The columns of a slice are
  // polled first; then the slice's rows are filtered on every thread, each row from the
  // slice's first column, so a cancel leaves exactly the columns before it filtered.
  auto filterRows = [&](int x0, int x1, int begin, int end) {
    std::array<RankTracker, 3> channels;
    std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(2 * r + 1));
    for (int y = begin; y < end; ++y) {
      const int y0 = std::max(y - r, 0), y1 = std::min(y + r, h - 1);
      for (int py = y0; py <= y1; ++py) rows[py - y0] = bmp.ScanLine(py);
      SlideRowOfWindows(rows.data(), y1 - y0 + 1, bpp, w, -r, r, x0, x1, channels, result.ScanLine(y),
                        [](RankTracker& t, int n) {
                          const int middle = (n - 1) / 2 + 1;  // rank counted from 1
                          const int low = t.Seek(middle);
                          return n % 2 == 1 ? low : (low + t.Next(middle)) / 2;
                        });
    }
  };
  // A cancel keeps the columns before the one it came at, as a column-by-column walk would,
  // and the others white.
  int stoppedAt = w;
  auto poll = [&](int x) {
    ctx.ProcessMessages();
    if (ctx.CancelRequested()) stoppedAt = x;
    return !ctx.CancelRequested();
  };
  bool finished = true;
  if ((r == 1 || r == 2) && bpp == 3) {
    // The networks' windows are quick: the columns are polled first, up to a cancel, and then
    // filtered row by row on every thread, each thread taking whole rows of them.
    for (int x = 0; x < w && finished; ++x) finished = poll(x);
    ParallelFor(h, RowGrain(stoppedAt), [&](int begin, int end) {
      ClippedMedianColumnsByNetwork(bmp, result, r, 0, stoppedAt, begin, end);
    });
  } else {
    for (int x0 = 0; x0 < w && finished; x0 += kColumnSlice) {
      int x1 = x0;
      while (x1 < std::min(w, x0 + kColumnSlice) && (finished = poll(x1))) ++x1;
      if (x1 > x0) ParallelFor(h, RowGrain(x1 - x0), [&](int begin, int end) { filterRows(x0, x1, begin, end); });
    }
  }
  if (!finished)
    for (int y = 0; y < h; ++y)
      std::fill_n(result.ScanLine(y) + stoppedAt * 3, (w - stoppedAt) * 3, std::uint8_t{255});
  return result;
}

}  // namespace limnara
