#include "effects/median_histogram.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "effects/effect_runtime.h"
#include "gfx/thread_pool.h"

namespace limnara {

ChannelHistogram ZeroHistogram{};
ChannelHistogram MedianHistogram{};
std::int32_t MedianRank = 0;
std::int32_t MedianLastIndex = 0;

namespace {

// Rows or columns polled for a cancel and then filtered side by side; a thread takes at least
// kColumnGrain neighbouring columns, so that no two threads write into one cache line often.
constexpr int kMedianSlice = 64;
constexpr int kColumnSlice = 512;
constexpr int kColumnGrain = 32;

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

  const int pw = w + 2 * s, ph = h + 2 * s;
  Bitmap padded(pw, ph);
  padded.canvas().Draw(0, 0, src);
  padded.canvas().Draw(0, s, src);
  padded.canvas().Draw(s, 0, src);
  padded.canvas().Draw(s, s, src);

  MedianRank = (s * s - 1) >> 1;
  MedianLastIndex = s * s - 1;
  const int rank = MedianRank;

  // Only the windows whose top-left is (x + offset, y + offset) in the widened copy make the
  // result; the others are never computed. Each row's window slides one column at a time,
  // trading one column of s values for the next, and keeps its rank's level by counting:
  // the same level a fresh count of every window would find.
  const int offset = s - (s >> 1);
  Bitmap result(w, h);
  const int total = h - s - 1;
  auto poll = [&](int i) {
    // Pictures of at most s + 1 rows have no positive total to report against.
    if (total > 0) ReportProgress(ctx, i, total, phase, phases);
    if (!ctx.PreviewMode()) ctx.ProcessMessages();
    return !ctx.CancelRequested();
  };
  // Rows are independent: a slice of them at a time goes to every core.
  auto filterRows = [&](int begin, int end) {
    std::array<RankTracker, 3> channels;
    std::array<const std::uint8_t*, 11> rows{};
    for (int i = begin; i < end; ++i) {
      const int y = i - offset;
      if (y < 0 || y >= h) continue;
      for (int k = 0; k < s; ++k) rows[k] = padded.ScanLine(i + k);
      for (auto& t : channels) t.Clear();
      for (int k = 0; k < s; ++k)
        for (int px = offset; px < offset + s; ++px)
          for (int c = 0; c < 3; ++c) channels[c].Add(rows[k][px * 3 + c]);

      std::uint8_t* out = result.ScanLine(y);
      for (int x = 0; x < w; ++x) {
        if (x > 0) {
          const int leave = (x + offset - 1) * 3, enter = (x + offset + s - 1) * 3;
          for (int k = 0; k < s; ++k) {
            const std::uint8_t* r = rows[k];
            for (int c = 0; c < 3; ++c) {
              channels[c].Remove(r[leave + c]);
              channels[c].Add(r[enter + c]);
            }
          }
        }
        for (int c = 0; c < 3; ++c) out[x * 3 + c] = static_cast<std::uint8_t>(channels[c].Seek(rank));
      }
    }
  };
  if (!ParallelForPolled(h + s, kMedianSlice, 1, filterRows, poll)) return;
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
  Bitmap result(w, h);
  // A negative size would leave the window empty, without a middle.
  const int r = std::max(size / 2, 0);

  // Down each column the clipped window trades its top row for a new bottom one. The median
  // is the value at index (n - 1) / 2 of the sorted window, and for an even n also the one
  // after it, exactly as sorting every window would find them.
  // Each column keeps its own window; the columns of a range step down the rows together, so
  // the picture is read row by row.
  auto filterColumns = [&](int begin, int end) {
    std::vector<std::array<RankTracker, 3>> windows(static_cast<std::size_t>(end - begin));
    auto forEachColumn = [&](int y, auto change) {
      const std::uint8_t* row = bmp.ScanLine(y);
      for (int x = begin; x < end; ++x) {
        auto& channels = windows[x - begin];
        for (int px = std::max(x - r, 0); px <= std::min(x + r, w - 1); ++px)
          for (int c = 0; c < 3; ++c) change(channels[c], row[px * bpp + c]);
      }
    };
    auto add = [](RankTracker& t, int v) { t.Add(v); };
    auto remove = [](RankTracker& t, int v) { t.Remove(v); };
    for (int y = 0; y <= std::min(r, h - 1); ++y) forEachColumn(y, add);

    for (int y = 0; y < h; ++y) {
      if (y > 0) {
        if (y - r - 1 >= 0) forEachColumn(y - r - 1, remove);
        if (y + r < h) forEachColumn(y + r, add);
      }
      const int rows = std::min(y + r, h - 1) - std::max(y - r, 0) + 1;
      std::uint8_t* out = result.ScanLine(y);
      for (int x = begin; x < end; ++x) {
        const int n = (std::min(x + r, w - 1) - std::max(x - r, 0) + 1) * rows;
        const int middle = (n - 1) / 2 + 1;  // rank counted from 1
        auto& channels = windows[x - begin];
        for (int c = 0; c < 3; ++c) {
          const int low = channels[c].Seek(middle);
          const int value = n % 2 == 1 ? low : (low + channels[c].Next(middle)) / 2;
          out[x * 3 + c] = static_cast<std::uint8_t>(value);
        }
      }
    }
  };
  // A cancel keeps the columns before the one it came at, as a column-by-column walk would.
  ParallelForPolled(w, kColumnSlice, kColumnGrain, filterColumns, [&](int) {
    ctx.ProcessMessages();
    return !ctx.CancelRequested();
  });
  return result;
}

}  // namespace limnara
