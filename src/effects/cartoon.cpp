#include "effects/cartoon.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/tone.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"

namespace limnara {

namespace {

using Rows = std::vector<std::uint8_t*>;
using ConstRows = std::vector<const std::uint8_t*>;

Rows RowsOf(Bitmap& bmp) {
  Rows rows(bmp.Height());
  for (int y = 0; y < bmp.Height(); ++y) rows[y] = bmp.ScanLine(y);
  return rows;
}

ConstRows RowsOf(const Bitmap& bmp) {
  ConstRows rows(bmp.Height());
  for (int y = 0; y < bmp.Height(); ++y) rows[y] = bmp.ScanLine(y);
  return rows;
}

inline bool IsWhite(const std::uint8_t* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }
inline bool IsFlooded(const std::uint8_t* p) { return p[2] == 255 && p[1] == 127 && p[0] == 0; }

// Calls flooded(i) for every pixel i of from..to-1 of a mask row that has the marker colour,
// left to right. A region fills only part of its window: between its runs, the search jumps
// to the next byte 127 (a fast byte search), since a pixel without one cannot be the marker.
template <typename Flooded>
inline void ForEachFlooded(const std::uint8_t* row, int from, int to, Flooded&& flooded) {
  const std::uint8_t* const end = row + 3 * to;
  int i = from;
  while (i < to) {
    const std::uint8_t* m = row + 3 * i;
    if (IsFlooded(m)) {
      flooded(i++);
      continue;
    }
    // The next possible pixel after i: the first whose bytes hold a 127 at or after its green.
    const void* hit = std::memchr(m + 2, 127, static_cast<std::size_t>(end - (m + 2)));
    if (hit == nullptr) return;
    const std::ptrdiff_t at = static_cast<const std::uint8_t*>(hit) - row;
    i = static_cast<int>(at / 3) + (at % 3 == 2 ? 1 : 0);
  }
}
inline void Put(std::uint8_t* p, TColor c) {
  p[0] = static_cast<std::uint8_t>(GetBValue(c));
  p[1] = static_cast<std::uint8_t>(GetGValue(c));
  p[2] = static_cast<std::uint8_t>(GetRValue(c));
}

// A seed of the marker's own colour would make its candidate marks indistinguishable from
// the flooded region; those marks take a colour one blue step away (green stays 127, which
// the hole filling counts).
constexpr TColor kMarkerStandIn = RGB(255, 127, 1);

// The walk's first rings are short and most walks end among them: they go one after the
// other. Further out, rings are walked side by side in groups.
constexpr int kRingsOneByOne = 24;

inline bool WalkStopsAfter(int l, int longestSum) { return (l < 20 && longestSum < 4) || (l >= 20 && longestSum < 11); }

class Cartoon {
 public:
  Cartoon(EffectContext& ctx, const Bitmap& src, Bitmap& dst)
      : ctx_(ctx), src_(src), dst_(dst), w_(src.Width()), h_(src.Height()) {}

  void Run();

 private:
  bool FullRun() const { return ctx_.Form1.Running && !ctx_.PreviewMode() && !ctx_.Form1.RetouchMode; }
  bool Progress() const { return !ctx_.PreviewMode(); }
  // Copies Dst's columns from..to-1 into the result pane (all of it by default).
  void ShowDst(int from = 0, int to = -1) {
    if (to < 0) to = w_;
    ShowDst(TRect{from, 0, to, h_});
  }
  void ShowDst(const TRect& r) { CopyToResultPane(ctx_, dst_, r); }
  // Phase 1's copies into the pane: only the box of what was painted since the last one can
  // differ from what the pane shows (the first copy takes all of it).
  void ShowPainted() {
    if (!shownAll_) {
      ShowDst();
      shownAll_ = true;
    } else if (unshown_.right > unshown_.left) {
      ShowDst(unshown_);
    } else {
      ctx_.Form1.RefreshImage2();
    }
    unshown_ = {};
  }
  void AddUnshown(const TRect& r) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    if (unshown_.right <= unshown_.left) {
      unshown_ = r;
      return;
    }
    unshown_ = {std::min(unshown_.left, r.left), std::min(unshown_.top, r.top), std::max(unshown_.right, r.right),
                std::max(unshown_.bottom, r.bottom)};
  }
  // The cancel exit from the merging phase on, in every mode.
  bool CancelledLate() {
    if (!ctx_.CancelRequested()) return false;
    ReportProgress(ctx_, 101, 100, 3, 3);
    return true;
  }

  bool FlattenRegions();
  // Grows, floods and paints the region of seed (x, y); false on a cancel request.
  bool GrowRegion(int j, int x, int y, int simplification);
  // The seed and tolerance of one region's ring walk.
  struct Walk {
    int x, y;
    int r0, g0, b0;
    int simplification, j, shift;
  };
  // Ring l of the walk: the still unpainted pixels close to the seed's colour go to `marks`
  // (as their byte offsets in the mask); the sum of the four sides' longest runs of them.
  int WalkRing(const Walk& walk, int l, std::vector<std::size_t>& marks) const;
  // The bounding box of the flooded region and its mean colour in the source.
  struct RegionBox {
    int minX, maxX, minY, maxY;
    int meanR, meanG, meanB;
  };
  // Marks the still unpainted pixels of the seed's colour ring by ring; the ring it stopped at.
  int GrowRing(const Walk& walk, TColor mark);
  RegionBox MeasureRegion(int x, int y, int l);
  // Paints the flooded pixels of the box in the region's mean colour.
  void PaintRegion(const RegionBox& region);
  // Holes: unflooded pixels with enough flooded neighbours take the mean colour too.
  void FillHoles(const RegionBox& region);
  // Every channel of Dst through a table of 256 bytes.
  void MapDst(const std::uint8_t* table);
  void Posterise();
  void MergePass(int j);
  void MergeRowPair(int a, int phase);
  void Brighten(int brightness);
  void SoftenedSource();
  bool Outlines();
  // Outlines row y's columns from..to-1 of Dst where the softened source has strong edges.
  void OutlineRow(int y, int from, int to, int limit);
  void FillUnpainted();

  EffectContext& ctx_;
  const Bitmap& src_;
  Bitmap& dst_;
  const int w_, h_;
  Bitmap mask_;
  ConstRows srcRows_;
  Rows dstRows_, maskRows_;
  std::size_t maskStride_ = 0;
  std::int64_t painted_ = 0;
  // The box painted since phase 1 last showed Dst (right and bottom exclusive).
  TRect unshown_{};
  bool shownAll_ = false;
  // Phase 1 walks columns of Src and of Dst's unpainted pixels: column-major copies of both.
  std::vector<std::uint8_t> srcT_, unpaintedT_;
  // Per-column marker statistics of one region's window.
  std::vector<int> colMin_, colMax_, colCount_;
  // The marks of each ring of a group walked side by side, and its sum of longest runs.
  std::vector<std::vector<std::size_t>> ringMarks_;
  std::vector<int> ringSums_;
  std::vector<std::size_t> oneRing_;
};

void Cartoon::Run() {
  if (FullRun()) {
    Canvas& pane = ctx_.Form1.Image2().canvas();
    pane.Brush.Color = clWhite;
    pane.Brush.Style = BrushStyle::bsSolid;
    pane.FillRect({0, 0, ctx_.Form1.Image2().Width(), ctx_.Form1.Image2().Height()});
  }
  if (dst_.Format() != PixelFormat::pf24bit) dst_.SetPixelFormat(PixelFormat::pf24bit);
  dst_.SetSize(w_, h_);
  dst_.canvas().Pen.Color = clWhite;
  dst_.canvas().Brush.Color = clWhite;
  dst_.canvas().Brush.Style = BrushStyle::bsSolid;
  dst_.canvas().FillRect({0, 0, w_, h_});
  if (src_.Empty()) {
    ctx_.Form1.Running = false;
    return;
  }
  mask_ = Bitmap(w_, h_);
  srcRows_ = RowsOf(src_);
  dstRows_ = RowsOf(dst_);
  maskRows_ = RowsOf(mask_);
  maskStride_ = static_cast<std::size_t>(mask_.Stride());

  if (Progress()) ReportProgress(ctx_, 0, 85, 1, 3);
  const bool flattened = FlattenRegions();
  srcT_ = {};
  unpaintedT_ = {};
  if (!flattened) return;
  if (Progress()) ReportProgress(ctx_, 100, 100, 1, 3);

  Posterise();
  if (Progress()) ReportProgress(ctx_, 0, 35, 2, 3);
  if (ctx_.CancelRequested()) return;

  for (int j = 0; j <= 35; ++j) {
    if (Progress()) ReportProgress(ctx_, j, 35, 2, 3);
    MergePass(j);
    if (CancelledLate()) return;
  }
  if (Progress()) ReportProgress(ctx_, 100, 100, 2, 3);

  Brighten(ctx_.TB(5));
  SoftenedSource();
  if (Progress()) ReportProgress(ctx_, 0, w_, 3, 3);
  if (CancelledLate()) return;

  if (!Outlines()) return;
  FillUnpainted();
  if (CancelledLate()) return;

  if (!ctx_.CancelRequested()) LocalContrastBlocks(ctx_, dst_, 50);
  if (!ctx_.CancelRequested()) AdjustSaturation(ctx_, dst_, (ctx_.TB(4) - 127) * 100 / 127);
  if (CancelledLate()) return;
  if (Progress()) ReportProgress(ctx_, 101, 100, 3, 3);
  if (FullRun()) {
    ShowDst();
  }
  ctx_.Form1.Running = false;
}

bool Cartoon::FlattenRegions() {
  srcT_.resize(static_cast<std::size_t>(w_) * h_ * 3);
  unpaintedT_.assign(static_cast<std::size_t>(w_) * h_, 1);
  // Each range of columns writes its own part of the copy, in tiles of 64 x 64 pixels.
  ParallelFor(w_, 64, [&](int begin, int end) {
    for (int x0 = begin; x0 < end; x0 += 64) {
      const int x1 = std::min(end, x0 + 64);
      for (int y0 = 0; y0 < h_; y0 += 64) {
        const int y1 = std::min(h_, y0 + 64);
        for (int y = y0; y < y1; ++y) {
          const std::uint8_t* s = srcRows_[y] + 3 * x0;
          for (int x = x0; x < x1; ++x, s += 3) {
            std::uint8_t* t = srcT_.data() + 3 * (static_cast<std::size_t>(x) * h_ + y);
            t[0] = s[0];
            t[1] = s[1];
            t[2] = s[2];
          }
        }
      }
    }
  });
  const int coverage = ctx_.TB(1), simplification = ctx_.TB(2);
  const std::int64_t area = static_cast<std::int64_t>(w_) * h_;
  // Pictures under 140 (or 100) pixels would divide by zero: they count in single pixels.
  const std::int64_t coverageUnit = std::max<std::int64_t>(1, area / 140);
  const std::int64_t progressUnit = std::max<std::int64_t>(1, area / 100);
  const int lastRegion = (w_ + h_) * 100;
  for (int j = 0; j <= lastRegion; ++j) {
    int x = 0, y = 0;
    bool found = false;
    for (int attempt = 0; attempt < 151 && !found; ++attempt) {
      x = Random(w_ - 1);
      y = Random(h_ - 1);
      const std::uint8_t* s = srcRows_[y] + 3 * x;
      found = IsWhite(dstRows_[y] + 3 * x) && (s[0] < 250 || s[1] < 250 || s[2] < 250);
    }
    if (!found) break;
    if (painted_ / coverageUnit > (coverage >> 1)) break;
    if (!GrowRegion(j, x, y, simplification)) return false;
    if (j % 150 == 0 && FullRun()) ShowPainted();
    if (j % 33 == 0 && Progress())
      ReportProgress(ctx_, static_cast<int>(painted_ / progressUnit), 85, 1, 3);
  }
  return true;
}

int Cartoon::WalkRing(const Walk& walk, int l, std::vector<std::size_t>& marks) const {
  const int x = walk.x, y = walk.y, r0 = walk.r0, g0 = walk.g0, b0 = walk.b0, simplification = walk.simplification;
  const int tolerance = std::max(simplification - l, simplification >> 3) + 1 +
                        static_cast<int>((static_cast<std::int64_t>(simplification + 1) * walk.j) >> walk.shift);
  // Each side of the ring, clipped to the picture (positions outside leave the run alone):
  // candidates are the still unpainted pixels; a close colour extends the side's run, a far
  // one breaks it.
  int longestSum = 0;
  auto visit = [&](bool unpainted, const std::uint8_t* s, std::size_t at, int& run, int& longest) {
    if (!unpainted) return;
    if (std::abs(s[2] - r0) + std::abs(s[1] - g0) + std::abs(s[0] - b0) < tolerance) {
      marks.push_back(at);
      longest = std::max(longest, ++run);
    } else {
      run = 0;
    }
  };
  const int x0 = std::max(x - l, 0), x1 = std::min(x + l, w_ - 1);
  const int y0 = std::max(y - l, 0), y1 = std::min(y + l, h_ - 1);
  for (const int row : {y - l, y + l}) {
    if (row < 0 || row > h_ - 1) continue;
    int run = 0, longest = 0;
    const std::uint8_t* s = srcRows_[row] + 3 * x0;
    const std::uint8_t* d = dstRows_[row] + 3 * x0;
    std::size_t at = static_cast<std::size_t>(row) * maskStride_ + 3 * x0;
    for (int px = x0; px <= x1; ++px, s += 3, d += 3, at += 3) visit(IsWhite(d), s, at, run, longest);
    longestSum += longest;
  }
  for (const int col : {x - l, x + l}) {
    if (col < 0 || col > w_ - 1) continue;
    int run = 0, longest = 0;
    // Columns are walked in their column-major copies, which lie in a row in memory.
    const std::size_t base = static_cast<std::size_t>(col) * h_;
    const std::uint8_t* unpainted = unpaintedT_.data() + base;
    const std::uint8_t* s = srcT_.data() + 3 * base;
    std::size_t at = static_cast<std::size_t>(y0) * maskStride_ + 3 * col;
    for (int py = y0; py <= y1; ++py, at += maskStride_) visit(unpainted[py] != 0, s + 3 * py, at, run, longest);
    longestSum += longest;
  }
  return longestSum;
}

int Cartoon::GrowRing(const Walk& walk, TColor mark) {
  const int x = walk.x, y = walk.y;
  const int reach = std::max({x, w_ - x, y, h_ - y});
  std::uint8_t* const maskBytes = mask_.ScanLine(0);
  auto putMarks = [&](const std::vector<std::size_t>& marks) {
    for (const std::size_t at : marks) Put(maskBytes + at, mark);
  };
  // A ring reads only Dst and the source, and only its own marks depend on it, so rings can
  // be walked in any order: a group walked side by side is then taken ring by ring, up to the
  // one the walk stops after, and the marks of the rings beyond it are dropped.
  const int threads = ThreadCount();
  int l = 1;
  for (; l <= reach && (l <= kRingsOneByOne || threads == 1); ++l) {
    oneRing_.clear();
    const int longestSum = WalkRing(walk, l, oneRing_);
    putMarks(oneRing_);
    if (WalkStopsAfter(l, longestSum)) return l;
  }
  int group = 2 * threads;
  while (l <= reach) {
    const int n = std::min(group, reach - l + 1);
    if (static_cast<int>(ringMarks_.size()) < n) ringMarks_.resize(n);
    ringSums_.resize(n);
    const int first = l;
    ParallelFor(n, 1, [&](int begin, int end) {
      for (int i = begin; i < end; ++i) {
        ringMarks_[i].clear();
        ringSums_[i] = WalkRing(walk, first + i, ringMarks_[i]);
      }
    });
    for (int i = 0; i < n; ++i, ++l) {
      putMarks(ringMarks_[i]);
      if (WalkStopsAfter(l, ringSums_[i])) return l;
    }
    group = std::min(2 * group, 8 * threads);
  }
  return l;
}

Cartoon::RegionBox Cartoon::MeasureRegion(int x, int y, int l) {
  // The window is scanned column by column, rows downwards, and the bounding box follows that
  // order: a pixel that lowers a minimum never raises the maximum. The per-column extremes
  // give the same box from a row-by-row scan.
  const int left = std::max(x - l, 0), right = std::min(w_ - 1, x + l);
  const int top = std::max(y - l, 0), bottom = std::min(h_ - 1, y + l);
  const int cols = right - left + 1;
  colMin_.assign(cols, h_);
  colMax_.assign(cols, -1);
  colCount_.assign(cols, 0);
  // Ranges of columns side by side, each down all the window's rows; the sums are of whole
  // numbers, so their order does not matter.
  std::atomic<std::int64_t> count{1}, sumR{0}, sumG{0}, sumB{0};
  ParallelFor(cols, std::max(64, RowGrain(bottom - top + 1)), [&](int begin, int end) {
    std::int64_t rangeCount = 0, rangeR = 0, rangeG = 0, rangeB = 0;
    for (int py = top; py <= bottom; ++py) {
      const std::uint8_t* s = srcRows_[py] + 3 * left;
      int rowR = 0, rowG = 0, rowB = 0;
      ForEachFlooded(maskRows_[py] + 3 * left, begin, end, [&](int i) {
        rowB += s[3 * i];
        rowG += s[3 * i + 1];
        rowR += s[3 * i + 2];
        ++rangeCount;
        if (colCount_[i]++ == 0) colMin_[i] = py;
        colMax_[i] = py;
      });
      rangeR += rowR;
      rangeG += rowG;
      rangeB += rowB;
    }
    count += rangeCount;
    sumR += rangeR;
    sumG += rangeG;
    sumB += rangeB;
  });
  int minX = w_, maxX = 1, minY = h_, maxY = 1;
  int lastCol = 0;
  std::int64_t marked = 0;
  for (int i = 0; i < cols; ++i) {
    if (colCount_[i] == 0) continue;
    if (marked == 0) minX = left + i;
    lastCol = left + i;
    // The column's top pixel lowers the row minimum unless an earlier column reached as high,
    // and only then may it raise the maximum; the pixels below it in its column always may.
    if (colMin_[i] >= minY) maxY = std::max(maxY, colMin_[i]);
    if (colCount_[i] >= 2) maxY = std::max(maxY, colMax_[i]);
    minY = std::min(minY, colMin_[i]);
    marked += colCount_[i];
  }
  // Every pixel but the first may raise the maximum column, and the last lies furthest right.
  if (marked >= 2) maxX = std::max(maxX, lastCol);
  // The maxima start at 1, which lies outside a picture one pixel wide or high.
  maxX = std::min(maxX, w_ - 1);
  maxY = std::min(maxY, h_ - 1);

  const std::int64_t n = count.load();
  const int meanR = static_cast<int>(std::clamp<std::int64_t>(sumR.load() / n, 0, 254));
  const int meanG = static_cast<int>(std::clamp<std::int64_t>(sumG.load() / n, 0, 254));
  const int meanB = static_cast<int>(std::clamp<std::int64_t>(sumB.load() / n, 0, 254));

  return {minX, maxX, minY, maxY, meanR, meanG, meanB};
}

void Cartoon::PaintRegion(const RegionBox& r) {
  const int minX = r.minX, maxX = r.maxX, minY = r.minY, maxY = r.maxY;
  const int meanR = r.meanR, meanG = r.meanG, meanB = r.meanB;
  std::atomic<std::int64_t> painted{0};
  ParallelFor(maxY - minY + 1, RowGrain(maxX - minX + 1), [&](int begin, int end) {
    std::int64_t rangePainted = 0;
    for (int py = minY + begin; py < minY + end; ++py) {
      std::uint8_t* d = dstRows_[py];
      ForEachFlooded(maskRows_[py], minX, maxX + 1, [&](int px) {
        std::uint8_t* dp = d + 3 * px;
        dp[0] = static_cast<std::uint8_t>(meanB);
        dp[1] = static_cast<std::uint8_t>(meanG);
        dp[2] = static_cast<std::uint8_t>(meanR);
        unpaintedT_[static_cast<std::size_t>(px) * h_ + py] = 0;
        ++rangePainted;
      });
    }
    painted += rangePainted;
  });
  painted_ += painted.load();
}

void Cartoon::FillHoles(const RegionBox& r) {
  const int minX = r.minX, maxX = r.maxX, minY = r.minY, maxY = r.maxY;
  const int meanR = r.meanR, meanG = r.meanG, meanB = r.meanB;
  // Holes: unmarked pixels with enough marked neighbours (green 127) in their 5 x 5 window.
  // The mask stays as it is meanwhile, so rows go side by side. Each range keeps, for every
  // column of the box, the count over the five rows around its current row, and slides the
  // five-column sum of those along the row.
  const int cols = maxX - minX + 1;
  if (cols < 5) return;
  auto marked = [&](int px, int py) { return maskRows_[py][3 * px + 1] == 127 ? 1 : 0; };
  ParallelFor(maxY - minY - 3, RowGrain(cols), [&](int begin, int end) {
    std::vector<int> columnCounts(cols, 0);
    for (int py = minY + 2 + begin; py < minY + 2 + end; ++py) {
      if (py == minY + 2 + begin) {
        for (int wy = py - 2; wy <= py + 2; ++wy)
          for (int c = 0; c < cols; ++c) columnCounts[c] += marked(minX + c, wy);
      } else {
        for (int c = 0; c < cols; ++c) columnCounts[c] += marked(minX + c, py + 2) - marked(minX + c, py - 3);
      }
      int near = columnCounts[0] + columnCounts[1] + columnCounts[2] + columnCounts[3];
      for (int px = minX + 2; px <= maxX - 2; ++px) {
        near += columnCounts[px + 2 - minX];
        const int window = near;
        near -= columnCounts[px - 2 - minX];
        if (window < 8 || !IsWhite(maskRows_[py] + 3 * px)) continue;
        std::uint8_t* dp = dstRows_[py] + 3 * px;
        dp[0] = static_cast<std::uint8_t>(meanB);
        dp[1] = static_cast<std::uint8_t>(meanG);
        dp[2] = static_cast<std::uint8_t>(meanR);
        unpaintedT_[static_cast<std::size_t>(px) * h_ + py] = 0;
      }
    }
  });
}

bool Cartoon::GrowRegion(int j, int x, int y, int simplification) {
  const std::uint8_t* seed = srcRows_[y] + 3 * x;
  const int r0 = seed[2], g0 = seed[1], b0 = seed[0];
  const TColor seedColor = RGB(r0, g0, b0);
  const TColor mark = seedColor == kCartoonRegionMarker ? kMarkerStandIn : seedColor;
  const int l = GrowRing({x, y, r0, g0, b0, simplification, j, ctx_.Form1.Running ? 9 : 5}, mark);

  if (Progress()) ctx_.ProcessMessages();
  if (ctx_.CancelRequested()) return false;
  if (l < 4) return true;

  Put(maskRows_[y] + 3 * x, mark);
  Canvas& mc = mask_.canvas();
  mc.Brush.Color = kCartoonRegionMarker;
  mc.Brush.Style = BrushStyle::bsSolid;
  mc.FloodFill(x, y, mark, FillStyle::fsSurface);

  const RegionBox region = MeasureRegion(x, y, l);
  PaintRegion(region);
  AddUnshown({region.minX, region.minY, region.maxX + 1, region.maxY + 1});
  if (ctx_.CancelRequested()) return false;
  FillHoles(region);

  mc.Brush.Color = clWhite;
  const int clearTop = std::max(y - l - 1, 0), clearBottom = std::min(y + l + 1, h_);
  ParallelFor(clearBottom - clearTop, RowGrain(2 * l + 2), [&](int begin, int end) {
    mc.FillRect({x - l - 1, clearTop + begin, x + l + 1, clearTop + end});
  });
  return true;
}

void Cartoon::MapDst(const std::uint8_t* table) {
  ParallelFor(h_, RowGrain(w_), [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      std::uint8_t* p = dstRows_[y];
      for (int i = 0; i < 3 * w_; ++i) p[i] = table[p[i]];
    }
  });
}

void Cartoon::Posterise() {
  std::uint8_t table[256];
  for (int c = 0; c < 256; ++c) table[c] = static_cast<std::uint8_t>(std::min(c / 11 * 12, 255));
  MapDst(table);
}

void Cartoon::MergePass(int j) {
  const int phase = j % 2;
  // The blocks of two by two pixels of a pass do not overlap, so row pairs go to every core;
  // messages are still processed once for each pair, a slice of pairs ahead.
  ParallelForPolled(
      (h_ >> 1) - 1, 128, std::max(1, RowGrain(w_) / 2),
      [&](int begin, int end) {
        for (int pair = begin; pair < end; ++pair) MergeRowPair(2 * pair + phase, phase);
      },
      [&](int) {
        ctx_.ProcessMessages();
        return true;
      });
}

void Cartoon::MergeRowPair(int a, int phase) {
  std::uint8_t* upper = dstRows_[a];
  std::uint8_t* lower = dstRows_[a + 1];
  for (int q = 0; q <= (w_ >> 1) - 2; ++q) {
    const int c = 2 * q + phase;
    std::uint8_t* p = upper + 3 * c;
    std::uint8_t* neighbours[3] = {upper + 3 * (c + 1), lower + 3 * c, lower + 3 * (c + 1)};
    const int threshold = (p[0] + p[1] + p[2]) / 30 + 15;
    std::uint8_t* joined[3];
    int count = 1;
    int sb = p[0], sg = p[1], sr = p[2];
    for (std::uint8_t* n : neighbours) {
      const int diff = std::max({2 * std::abs(n[2] - p[2]), std::abs(n[1] - p[1]), std::abs(n[0] - p[0])});
      if (diff >= threshold) continue;
      joined[count - 1] = n;
      ++count;
      sb += n[0];
      sg += n[1];
      sr += n[2];
    }
    if (count == 1) continue;
    auto mean = [count](int sum) {
      int m = sum / count;
      if (sum % count > (count >> 1)) ++m;
      return static_cast<std::uint8_t>(std::min(m, 255));
    };
    const std::uint8_t mb = mean(sb), mg = mean(sg), mr = mean(sr);
    p[0] = mb;
    p[1] = mg;
    p[2] = mr;
    for (int k = 0; k < count - 1; ++k) {
      joined[k][0] = mb;
      joined[k][1] = mg;
      joined[k][2] = mr;
    }
  }
}

void Cartoon::Brighten(int brightness) {
  const int k = (brightness - 50) * 2;
  std::uint8_t table[256];
  for (int c = 0; c < 256; ++c) table[c] = static_cast<std::uint8_t>(k > 0 ? c + k * (255 - c) / 100 : c + k * c / 100);
  MapDst(table);
}

void Cartoon::SoftenedSource() {
  mask_.canvas().Draw(0, 0, src_);
  // In place and in row order: the neighbours above and to the left are already softened.
  // Each channel reads only itself, so the three go side by side.
  ParallelFor(3, 1, [&](int begin, int end) {
    for (int ch = begin; ch < end; ++ch) {
      for (int y = 1; y <= h_ - 2; ++y) {
        const std::uint8_t* above = maskRows_[y - 1] + ch;
        std::uint8_t* row = maskRows_[y] + ch;
        const std::uint8_t* below = maskRows_[y + 1] + ch;
        for (int i = 3; i <= 3 * (w_ - 2); i += 3) {
          const int sum = above[i - 3] + above[i] + above[i + 3] + row[i - 3] + row[i] + row[i + 3] + below[i - 3] +
                          below[i] + below[i + 3];
          row[i] = static_cast<std::uint8_t>(sum / 9);
        }
      }
    }
  });
}

bool Cartoon::Outlines() {
  const int limit = 255 - ctx_.TB(3);
  int shownFrom = 0;
  // A slice of columns is polled first (progress and messages, column by column, up to a
  // cancel), then outlined row by row on every core, then shown: the pane only ever gets
  // columns that are done, and a cancel stops after the column it came in, as before.
  constexpr int kSlice = 256;
  for (int first = 1; first <= w_ - 2; first += kSlice) {
    const int last = std::min(w_ - 2, first + kSlice - 1);
    int end = first;
    bool cancelled = false;
    while (end <= last && !cancelled) {
      if (Progress()) {
        ReportProgress(ctx_, end, w_, 3, 3);
        ctx_.ProcessMessages();
      }
      cancelled = ctx_.CancelRequested();
      ++end;
    }
    ParallelFor(h_ - 2, RowGrain(end - first), [&](int begin, int stop) {
      for (int y = begin + 1; y <= stop; ++y) OutlineRow(y, first, end, limit);
    });
    for (int x = first; x < end; ++x) {
      // Only the columns outlined since the last copy differ from what the pane shows.
      if (x % 25 == 0 && FullRun()) {
        ShowDst(shownFrom, shownFrom == 0 ? w_ : x + 1);
        shownFrom = x + 1;
      }
    }
    if (cancelled) {
      ReportProgress(ctx_, 101, 100, 3, 3);
      return false;
    }
  }
  if (FullRun()) ShowDst(shownFrom);
  return true;
}

void Cartoon::OutlineRow(int y, int from, int to, int limit) {
  const std::uint8_t* up = maskRows_[y - 1];
  const std::uint8_t* mid = maskRows_[y];
  const std::uint8_t* down = maskRows_[y + 1];
  std::uint8_t* row = dstRows_[y];
  for (int x = from; x < to; ++x) {
    const int i = 3 * x;
    int g = 0;
    for (int ch = 0; ch < 3; ++ch) g += std::abs(up[i + ch] - down[i + ch]) + std::abs(mid[i + ch - 3] - mid[i + ch + 3]);
    g = std::min(g / 3, 255);
    if (g <= limit) continue;
    std::uint8_t* d = row + i;
    for (int ch = 0; ch < 3; ++ch) d[ch] = static_cast<std::uint8_t>(std::clamp(d[ch] - 2 * g + 1, 0, 255));
  }
}

void Cartoon::FillUnpainted() {
  ParallelFor(h_, RowGrain(w_), [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const std::uint8_t* s = srcRows_[y];
      std::uint8_t* d = dstRows_[y];
      for (int x = 0; x < w_; ++x, s += 3, d += 3) {
        if (!IsWhite(d)) continue;
        d[0] = std::min<std::uint8_t>(s[0], 254);
        d[1] = std::min<std::uint8_t>(s[1], 254);
        d[2] = std::min<std::uint8_t>(s[2], 254);
      }
    }
  });
}

}  // namespace

void Cartoonify(EffectContext& ctx, const Bitmap& src, Bitmap& dst) {
  Cartoon cartoon(ctx, src, dst);
  cartoon.Run();
}

}  // namespace limnara
