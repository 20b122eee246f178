// Median filters and histogram equalisation for the benchmark; --args in the routines' order
// after the picture.
#include <algorithm>
#include <vector>

#include "bench_ops.h"
#include "effects/median_histogram.h"

namespace limnara::bench {

namespace {

double RealArg(const std::vector<double>& args, std::size_t i, double fallback) {
  return i < args.size() ? args[i] : fallback;
}

}  // namespace

void AddMedianOps(OperationTable& ops) {
  // --args size,phase,phases
  ops["MedianFilter"] = [](EffectContext& ctx, const Bitmap& src, Bitmap& dst, const std::vector<double>& args) {
    // The filter's result replaces the target, which the harness makes once.
    if (dst.Width() != src.Width() || dst.Height() != src.Height()) dst = Bitmap(src.Width(), src.Height());
    MedianFilter(ctx, src, dst, Arg(args, 0, 5), Arg(args, 1, 1), Arg(args, 2, 1));
  };
  // --args size: every non-overlapping size x size block takes its window's value, counted
  // afresh per block as the square filter's windows once were.
  ops["HistogramMedian"] = [](EffectContext&, const Bitmap& src, Bitmap& dst, const std::vector<double>& args) {
    const int s = std::clamp(Arg(args, 0, 5), 2, 11);
    dst.Assign(src);
    dst.SetPixelFormat(PixelFormat::pf24bit);
    MedianRank = (s * s - 1) >> 1;
    MedianLastIndex = s * s - 1;
    std::vector<std::int16_t> window(static_cast<std::size_t>(s) * s);
    for (int by = 0; by + s <= dst.Height(); by += s)
      for (int bx = 0; bx + s <= dst.Width(); bx += s)
        for (int c = 0; c < 3; ++c) {
          int smallest = 255;
          for (int k = 0; k < s * s; ++k) {
            window[k] = dst.ScanLine(by + k / s)[(bx + k % s) * 3 + c];
            smallest = std::min<int>(smallest, window[k]);
          }
          const int v = HistogramMedian(window, smallest);
          for (int k = 0; k < s * s; ++k) dst.ScanLine(by + k / s)[(bx + k % s) * 3 + c] = static_cast<std::uint8_t>(v);
        }
  };
  // The histograms are counted and the picture passes through.
  ops["ChannelHistograms"] = [](EffectContext&, const Bitmap& src, Bitmap& dst, const std::vector<double>&) {
    dst.Assign(src);
    ChannelHistogram r, g, b;
    ChannelHistograms(dst, r, g, b);
  };
  // The cumulated red histogram, drawn as a curve on white (256 x 256).
  ops["CumulateHistogram"] = [](EffectContext&, const Bitmap& src, Bitmap& dst, const std::vector<double>&) {
    Bitmap copy(src);
    ChannelHistogram r, g, b;
    ChannelHistograms(copy, r, g, b);
    HistogramWeights w;
    for (int i = 0; i < 256; ++i) w[i] = static_cast<float>(r[i]);
    const HistogramWeights cdf = CumulateHistogram(w);
    dst = Bitmap(256, 256);
    for (int i = 0; i < 256; ++i) {
      const int top = 255 - static_cast<int>(255.0 * cdf[i] / std::max(cdf[255], 1.0f));
      for (int y = top; y < 256; ++y) dst.canvas().SetPixel(i, y, clBlack);
    }
  };
  // --args exponent
  ops["EqualizeHistogram"] = [](EffectContext&, const Bitmap& src, Bitmap& dst, const std::vector<double>& args) {
    CopyBeforeTiming(src, dst);
    EqualizeHistogram(dst, static_cast<float>(RealArg(args, 0, 0.2)));
  };
  // --args ascending (1 or 0): sorts the bytes of every row.
  ops["SortByteArray"] = [](EffectContext&, const Bitmap& src, Bitmap& dst, const std::vector<double>& args) {
    dst.Assign(src);
    const bool ascending = Arg(args, 0, 1) != 0;
    for (int y = 0; y < dst.Height(); ++y)
      SortByteArray({dst.ScanLine(y), static_cast<std::size_t>(dst.Width()) * dst.BytesPerPixel()}, ascending);
  };
  // --args size
  ops["CreateMedianFiltered"] = [](EffectContext& ctx, const Bitmap& src, Bitmap& dst,
                                   const std::vector<double>& args) {
    dst = CreateMedianFiltered(ctx, src, Arg(args, 0, 5));
  };
}

}  // namespace limnara::bench
