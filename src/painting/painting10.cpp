#include "painting/painting10.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/neighbourhood_filters.h"
#include "effects/tone.h"
#include "gfx/numeric.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"

namespace limnara {

namespace painting10 {

int FirstT(int tb2) { return 1800 + std::min(tb2 / 2, 50); }

int Repetitions(int w, int h) {
  return std::max<int>(1, static_cast<int>(static_cast<std::int64_t>(w / 20) * (h / 20) / 100));
}

int Steps(int t, int t1) {
  if (t > 1570) return 0;
  const int steps = (1600 - t) / 40;
  return t <= t1 + 500 ? 3 * steps : steps;
}

int AttemptsPerRepetition(int steps, int tb2) {
  return std::max(0, static_cast<int>(static_cast<std::int64_t>(steps) * tb2 / 40)) + 1;
}

}  // namespace painting10

namespace {

// The 3-D brush with its alpha scaled by the strength of the effect.
struct Brush3D {
  int width = 0;
  int height = 0;
  int halfWidth = 0;
  int halfHeight = 0;
  std::vector<std::uint8_t> alpha;   // row by row
  std::vector<std::uint8_t> inverse; // 255 - the red byte

  Brush3D(const Bitmap& picture, int t3) {
    Bitmap copy(picture);
    copy.SetPixelFormat(PixelFormat::pf32bit);
    width = copy.Width();
    height = copy.Height();
    halfWidth = width / 2;
    halfHeight = height / 2;
    alpha.resize(static_cast<std::size_t>(width) * height);
    inverse.resize(alpha.size());
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = copy.ScanLine(y);
      for (int x = 0; x < width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * width + x;
        alpha[i] = static_cast<std::uint8_t>(std::min(255, row[x * 4 + 3] * t3 / 255));
        inverse[i] = static_cast<std::uint8_t>(255 - row[x * 4 + 2]);
      }
    }
  }
};

// One pixel of a stroke's stamp: where it lies against the path point and what it paints.
// Kept small: a stroke has thousands of them, and strokes wait by the hundred.
struct StampPixel {
  std::int16_t dx;
  std::uint8_t opacity;   // before the fade: at most 255
  std::uint8_t shade[3];  // blue, green, red
  std::uint16_t tint[3];  // the shade times 255 - the brush's red byte, what the fade weighs
};

// A row of the stamp: its pixels, by rising dx, are `count` of the stroke's pixels from `first`.
struct StampRow {
  int dy;
  int first;
  int count;
};

// A stroke as its draws made it: the stamp, the path from (x0, y0) to (x1, y1) in pl steps,
// and how far the walk along it paints.
struct Stroke {
  int t = 0;
  bool fine = false;
  bool smallOnStrongEdge = false;
  int rx = 0, ry = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::int64_t pl = 0;
  std::int64_t budget = 0;
  std::vector<StampRow> stamp;  // rows by rising dy, from -ry
  std::vector<StampPixel> pixels;
  // The walk paints the stamp pixels that come before (endStep, endRow, endPixel) in the order
  // step, row, pixel.
  std::int64_t endStep = 0;
  int endRow = 0;
  int endPixel = 0;
  // The rows and columns the stroke can touch, inside the picture.
  int top = 0, bottom = -1, left = 0, right = -1;

  const StampPixel* Row(const StampRow& row) const { return pixels.data() + row.first; }

  // Makes the stroke anew, keeping the room its stamp had: strokes are drawn by the hundred
  // thousand, and their stamps go back and forth between the waiting list and the drawing.
  void Reset() {
    std::vector<StampRow> rows = std::move(stamp);
    std::vector<StampPixel> kept = std::move(pixels);
    *this = Stroke();
    rows.clear();
    kept.clear();
    stamp = std::move(rows);
    pixels = std::move(kept);
  }

  int CentreX(std::int64_t s) const { return static_cast<int>((x1 * s + (pl - s) * x0) / pl); }
  int CentreY(std::int64_t s) const { return static_cast<int>((y1 * s + (pl - s) * y0) / pl); }
};

// How much measuring is drawn ahead at most, in stamp pixels looked at, and in strokes.
constexpr std::int64_t kWorkAhead = std::int64_t{1} << 22;
constexpr int kStrokesAhead = 256;

// The pixels of a stamp row, by rising dx, that land in the columns [xlo, xhi] when the
// row is centred on column cx: [first, second).
inline std::pair<int, int> Inside(const StampPixel* pixels, int count, int cx, int xlo, int xhi) {
  int lo = 0, hi = count;
  while (lo < hi && cx + pixels[lo].dx < xlo) ++lo;
  while (hi > lo && cx + pixels[hi - 1].dx > xhi) --hi;
  return {lo, hi};
}

// How far the source under a stamp pixel is from the stamp's shade, plus one.
inline int Difference(const std::uint8_t* under, const StampPixel& p) {
  return std::abs(under[0] - p.shade[0]) + std::abs(under[1] - p.shade[1]) + std::abs(under[2] - p.shade[2]) + 1;
}

// The stamp pixel laid on the painting, fading where the source differs from its shade.
inline void Lay(std::uint8_t* d, const StampPixel& p, int diff, const Stroke& k, int g3) {
  int o = p.opacity;
  if (k.fine)
    o -= diff * 10 / 22;
  else if (diff <= g3 || k.smallOnStrongEdge)
    o -= diff * 10 / 18;
  else
    o -= diff * 10 / 12;
  o = ClampInt(o, 0, 255);
  if (o < 5) return;
  for (int c = 0; c < 3; ++c)
    d[c] = static_cast<std::uint8_t>(((256 - o) * d[c] + ((o * p.tint[c]) >> 8)) >> 8);
}

// Strokes drawn but not yet painted, and a coarse map of where they can paint, so that a
// position search knows when it reads a pixel one of them may still change.
class PendingStrokes {
 public:
  PendingStrokes(int w, int h) : columns_((w + kCell - 1) / kCell), cells_(static_cast<std::size_t>(columns_) * ((h + kCell - 1) / kCell)) {}

  bool Empty() const { return size_ == 0; }
  std::size_t Size() const { return size_; }
  const Stroke& operator[](std::size_t i) const { return strokes_[i]; }

  bool Covers(int x, int y) const { return cells_[Cell(x, y)] != 0; }

  // The first and last rows the strokes can touch.
  int Top() const { return top_; }
  int Bottom() const { return bottom_; }

  // Takes the stroke and gives back, in its place, one painted earlier whose room the next
  // stroke drawn can use.
  void Add(Stroke& k) {
    ForEachCell(k, [](std::uint16_t& c) { ++c; });
    top_ = std::min(top_, k.top);
    bottom_ = std::max(bottom_, k.bottom);
    if (size_ == strokes_.size()) strokes_.emplace_back();
    std::swap(strokes_[size_++], k);
  }

  void Clear() {
    for (std::size_t i = 0; i < size_; ++i) ForEachCell(strokes_[i], [](std::uint16_t& c) { c = 0; });
    size_ = 0;
    top_ = INT_MAX;
    bottom_ = INT_MIN;
  }

 private:
  static constexpr int kCell = 32;
  std::size_t Cell(int x, int y) const { return static_cast<std::size_t>(y / kCell) * columns_ + x / kCell; }
  template <typename F>
  void ForEachCell(const Stroke& k, F f) {
    if (k.bottom < k.top || k.right < k.left) return;
    for (int cy = k.top / kCell; cy <= k.bottom / kCell; ++cy)
      for (int cx = k.left / kCell; cx <= k.right / kCell; ++cx) f(cells_[static_cast<std::size_t>(cy) * columns_ + cx]);
  }

  int columns_;
  std::vector<std::uint16_t> cells_;
  std::vector<Stroke> strokes_;  // the first size_ wait; the others are painted
  std::size_t size_ = 0;
  int top_ = INT_MAX, bottom_ = INT_MIN;
};

void PaintStrokes(EffectContext& ctx, Bitmap& src, Bitmap& dst, int tb1, int tb2, int tb5, int tb3, int tb4,
                  bool previewVariant) {
  using namespace painting10;
  RandSeed = 69006;
  src.SetPixelFormat(PixelFormat::pf24bit);
  dst.Assign(src);
  const int w = src.Width(), h = src.Height();
  dst.canvas().Brush.Color = clWhite;
  dst.canvas().Brush.Style = BrushStyle::bsSolid;
  dst.canvas().FillRect({0, 0, w, h});

  StartPreviewOnWhite(ctx);
  ReportProgress(ctx, 0, 100, 1, 1);
  AdjustSaturation(ctx, src, (tb4 - 128) * 100 / 128);

  const int t1 = 4 * tb1;
  const int t3 = tb3 / 2 + 128;
  const int g3 = t3 / 3;
  const Brush3D brush(ctx.Picture(RepositoryPicture::PaintBrush3D), t3);
  const int repetitions = Repetitions(w, h);
  const int strokeFactor = ctx.Form4.CheckBox8() ? (previewVariant ? 2 : 3) : 1;
  // The edge needs a neighbour on every side of the point, which is drawn from 1 to size - 2.
  const bool roomForStrokes = w >= 3 && h >= 3;

  auto at = [](Bitmap& bmp, int x, int y) { return bmp.ScanLine(y) + x * 3; };
  int lastLength = 0, lastWidth = 0;  // of the last stroke that passed the edge test
  int completed = 0;                  // attempts the last stroke loop completed within budget

  // With more than one thread, a stroke's walk is measured first (where it stops depends on
  // the source alone) and strokes are painted later, several at once in bands of rows, each
  // band taking the strokes in their order.
  const bool deferred = ThreadCount() > 1 && roomForStrokes;
  PendingStrokes pending(std::max(w, 1), std::max(h, 1));
  std::vector<std::int64_t> rowCounts;

  auto paintRows = [&](const Stroke& k, int lo, int hi) {
    const int rows = static_cast<int>(k.stamp.size());
    const std::int64_t lastStep = std::min(k.pl, k.endStep);
    for (std::int64_t s = 1; s <= lastStep; ++s) {
      const int cx = k.CentreX(s), cy = k.CentreY(s);
      const int xlo = std::max(0, cx - k.rx), xhi = std::min(w - 1, cx + k.rx - 1);
      const int first = std::max(0, lo - cy + k.ry);
      int last = std::min(rows, hi - cy + k.ry);
      if (s == k.endStep) last = std::min(last, k.endRow + 1);
      for (int ri = first; ri < last; ++ri) {
        const StampRow& row = k.stamp[ri];
        const int yy = cy + row.dy;
        const std::uint8_t* under = src.ScanLine(yy);
        std::uint8_t* paint = dst.ScanLine(yy);
        const int count = s == k.endStep && ri == k.endRow ? k.endPixel : row.count;
        const StampPixel* pixels = k.Row(row);
        const auto [from, to] = Inside(pixels, row.count, cx, xlo, xhi);
        for (int pi = from, end = std::min(to, count); pi < end; ++pi) {
          const StampPixel& p = pixels[pi];
          const int at = (cx + p.dx) * 3;
          Lay(paint + at, p, Difference(under + at, p), k, g3);
        }
      }
    }
  };
  auto flush = [&] {
    if (pending.Empty()) return;
    constexpr int kBand = 8;
    // Only the bands the waiting strokes reach are handed out, so that the few strokes of a
    // flush are shared among all the threads.
    const int firstBand = pending.Top() / kBand, bands = pending.Bottom() / kBand + 1 - firstBand;
    ParallelFor(bands, 1, [&](int begin, int end) {
      const int lo = (firstBand + begin) * kBand, hi = std::min(h, (firstBand + end) * kBand);
      for (std::size_t i = 0; i < pending.Size(); ++i) {
        const Stroke& k = pending[i];
        if (k.top < hi && k.bottom >= lo) paintRows(k, std::max(lo, k.top), std::min(hi, k.bottom + 1));
      }
    });
    pending.Clear();
  };

  // Counts the pixels that differ by 500 or more, row by row of each step, on every core, and
  // finds where the walk stops: at the pixel that passes the budget, or from t = 1700 on at
  // the end of its row.
  // A stroke too small to share, or measured beside others, is counted in the walk's order
  // and only as far as its budget lasts.
  auto measure = [&](Stroke& k, std::vector<std::int64_t>& rowCounts, bool inOrder) {
    const std::size_t rows = k.stamp.size();
    const std::size_t stampPixels = k.pixels.size() + 1;
    const int grain = static_cast<int>(std::max<std::size_t>(1, 8192 / stampPixels));
    inOrder = inOrder || k.pl <= grain;
    auto countRow = [&](std::size_t ri, int cx, int cy, std::size_t stopAt) {
      const int yy = cy + k.stamp[ri].dy;
      std::int64_t bad = 0;
      if (yy < 0 || yy > h - 1) return bad;
      const int xlo = std::max(0, cx - k.rx), xhi = std::min(w - 1, cx + k.rx - 1);
      const std::uint8_t* under = src.ScanLine(yy);
      const StampPixel* pixels = k.Row(k.stamp[ri]);
      const auto [from, to] = Inside(pixels, k.stamp[ri].count, cx, xlo, xhi);
      const int end = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(to), stopAt));
      for (int pi = from; pi < end; ++pi) bad += Difference(under + (cx + pixels[pi].dx) * 3, pixels[pi]) >= 500;
      return bad;
    };
    if (!inOrder) {
      rowCounts.assign(static_cast<std::size_t>(k.pl) * rows, 0);
      ParallelFor(static_cast<int>(k.pl), grain, [&](int begin, int end) {
        for (std::int64_t s = begin + 1; s <= end; ++s) {
          const int cx = k.CentreX(s), cy = k.CentreY(s);
          for (std::size_t ri = 0; ri < rows; ++ri)
            rowCounts[static_cast<std::size_t>(s - 1) * rows + ri] = countRow(ri, cx, cy, SIZE_MAX);
        }
      });
    }
    std::int64_t bad = 0;
    for (std::int64_t s = 1; s <= k.pl; ++s) {
      const int sx = inOrder ? k.CentreX(s) : 0, sy = inOrder ? k.CentreY(s) : 0;
      for (std::size_t ri = 0; ri < rows; ++ri) {
        const std::int64_t c =
            inOrder ? countRow(ri, sx, sy, SIZE_MAX) : rowCounts[static_cast<std::size_t>(s - 1) * rows + ri];
        if (bad + c <= k.budget) {
          bad += c;
          continue;
        }
        k.endStep = s;
        if (k.t >= 1700) {
          k.endRow = static_cast<int>(ri) + 1;
          k.endPixel = 0;
        } else {
          // The pixel that passes the budget is the first not painted.
          const int cx = k.CentreX(s), cy = k.CentreY(s);
          std::size_t stop = 0;
          while (bad + countRow(ri, cx, cy, stop + 1) <= k.budget) ++stop;
          k.endRow = static_cast<int>(ri);
          k.endPixel = static_cast<int>(stop);
        }
        return false;
      }
    }
    k.endStep = k.pl + 1;
    return true;
  };

  // The serial walk: counting and painting in one pass.
  auto walk = [&](Stroke& k) {
    std::int64_t bad = 0;
    for (std::int64_t s = 1; s <= k.pl && bad <= k.budget; ++s) {
      const int cx = k.CentreX(s), cy = k.CentreY(s);
      const int xlo = std::max(0, cx - k.rx), xhi = std::min(w - 1, cx + k.rx - 1);
      for (const StampRow& row : k.stamp) {
        const int yy = cy + row.dy;
        if (yy < 0 || yy > h - 1) continue;
        const std::uint8_t* under = src.ScanLine(yy);
        std::uint8_t* paint = dst.ScanLine(yy);
        const StampPixel* pixels = k.Row(row);
        const auto [from, to] = Inside(pixels, row.count, cx, xlo, xhi);
        for (int pi = from; pi < to; ++pi) {
          const StampPixel& p = pixels[pi];
          const int at = (cx + p.dx) * 3;
          const int diff = Difference(under + at, p);
          if (diff >= 500) ++bad;
          if (k.t < 1700 && bad > k.budget) break;
          Lay(paint + at, p, diff, k, g3);
        }
        if (bad > k.budget) break;
      }
    }
    return bad <= k.budget;
  };

  // The draws of one stroke attempt and the stroke they make; false when the attempt ends
  // before it has a stroke.
  auto drawStroke = [&](int t, Stroke& k) {
    int x = 0, y = 0;
    if (t < 1500) {
      x = Random(w - 2) + 1;
      y = Random(h - 2) + 1;
    } else {
      // The search reads the painting: strokes not yet painted where it reads are painted
      // first and the search is made again from the same draw.
      const std::uint32_t seed = RandSeed;
      for (bool again = true; again;) {
        again = false;
        for (int d = 0; d < 250; ++d) {
          x = Random(w - 2) + 1;
          y = Random(h - 2) + 1;
          if (!pending.Empty() && pending.Covers(x, y)) {
            flush();
            RandSeed = seed;
            again = true;
            break;
          }
          const std::uint8_t* p = at(dst, x, y);
          if (p[0] == 255 && p[1] == 255 && p[2] == 255) break;
        }
      }
    }

    int gy[3], gx[3];
    {
      const std::uint8_t* up = at(src, x - 1, y - 1);
      const std::uint8_t* mid = at(src, x - 1, y);
      const std::uint8_t* down = at(src, x - 1, y + 1);
      for (int c = 0; c < 3; ++c) {
        gy[c] = 3 * up[c] + 10 * up[3 + c] + 3 * up[6 + c] - 3 * down[c] - 10 * down[3 + c] - 3 * down[6 + c];
        gx[c] = 3 * up[c] - 3 * up[6 + c] + 10 * mid[c] - 10 * mid[6 + c] + 3 * down[c] - 3 * down[6 + c];
      }
    }
    const int qy = std::max({gy[0], gy[1], gy[2]});
    const int ux = std::max({gx[0], gx[1], gx[2]});
    const int mag = std::abs(ux) + std::abs(qy);

    const int r = Random(tb5);
    if (mag < 10 * tb5 - r && t < 1700) return false;

    const int m2 = (mag >> 7) + 1;
    const int divisor = std::min(Random(std::max(0, (lastWidth + lastLength) / 6 - m2 / 4)) + 1, 5);
    const std::uint8_t* colour = at(src, x, y);
    int light[3];
    for (int c = 0; c < 3; ++c) light[c] = std::min(255, 2 * colour[c]);
    double a;
    if (m2 <= 1)
      a = Random(628) / 100.0;
    else
      a = static_cast<double>(ArcTan2(static_cast<float>(qy), static_cast<float>(ux))) + 1.5707;
    int len = Random(m2 / 2 + t / 80) + 2;
    int wd = Random(t / 65) + 1;
    if (t >= 1700) {
      len = std::max(std::min(len * 180 / 100, brush.width), 20);
      wd = std::max(std::min(wd * 220 / 100, brush.height), 20);
    }
    len *= strokeFactor;
    wd *= strokeFactor;

    k.Reset();
    k.t = t;
    const int along = Floor(std::cos(a) * len), across = Floor(std::sin(a) * len);
    k.x0 = x - along;
    k.y0 = y - across;
    k.x1 = x + along;
    k.y1 = y + across;
    if (!previewVariant) {
      k.x0 = std::min(std::max(k.x0, 0), w - 1);
      k.y0 = std::min(std::max(k.y0, 0), h - 1);
    }
    if (wd >= brush.height) wd = brush.height - 1;
    k.rx = std::min(brush.halfWidth, wd * 143 / 100);
    k.ry = std::min(brush.halfHeight, wd * 143 / 100);
    lastLength = len;
    lastWidth = wd;
    k.budget = static_cast<std::int64_t>(t > 1700 ? 3 : 1) * wd * len;

    // Everything but the fade depends only on the brush pixel: collect the stamp once.
    k.fine = t <= t1 + g3 + 50 && wd <= 25 && len <= 25 && m2 >= 10;
    k.smallOnStrongEdge = wd < 5 && len < 5 && m2 > 16;
    const std::int64_t wd2 = static_cast<std::int64_t>(wd) * wd;
    for (int dy = -k.ry; dy <= k.ry - 1; ++dy) {
      StampRow row{dy, static_cast<int>(k.pixels.size()), 0};
      for (int dx = -k.rx; dx <= k.rx - 1; ++dx) {
        if (wd < 0 || static_cast<std::int64_t>(dx) * dx + static_cast<std::int64_t>(dy) * dy > wd2) continue;
        const std::size_t i = static_cast<std::size_t>(brush.halfHeight + dy) * brush.width + brush.halfWidth + dx;
        const int alpha = brush.alpha[i];
        if (alpha < 15) continue;
        StampPixel p{static_cast<std::int16_t>(dx),
                     static_cast<std::uint8_t>(t > 1700 ? alpha * 10 / 15 : alpha / divisor), {}, {}};
        for (int c = 0; c < 3; ++c) {
          p.shade[c] = static_cast<std::uint8_t>((colour[c] * alpha + light[c] * (256 - alpha)) >> 8);
          p.tint[c] = static_cast<std::uint16_t>(brush.inverse[i] * p.shade[c]);
        }
        k.pixels.push_back(p);
      }
      row.count = static_cast<int>(k.pixels.size()) - row.first;
      k.stamp.push_back(row);
    }

    k.pl = Floor(std::sqrt(static_cast<double>(static_cast<std::int64_t>(k.y1 - k.y0) * (k.y1 - k.y0) +
                                               static_cast<std::int64_t>(k.x1 - k.x0) * (k.x1 - k.x0))));
    return true;
  };
  // Leaves a measured stroke waiting for its bands; they are laid once 256 strokes wait.
  auto pend = [&](Stroke& k) {
    if (k.pl >= 1 && !k.stamp.empty()) {
      k.top = std::max(0, std::min(k.y0, k.y1) - k.ry);
      k.bottom = std::min(h - 1, std::max(k.y0, k.y1) + k.ry - 1);
      k.left = std::max(0, std::min(k.x0, k.x1) - k.rx);
      k.right = std::min(w - 1, std::max(k.x0, k.x1) + k.rx - 1);
      if (k.top <= k.bottom && k.left <= k.right) {
        pending.Add(k);
        if (pending.Size() >= 256) flush();
      }
    }
  };

  // One stroke attempt; false when the stroke ran over its budget of mismatching pixels.
  Stroke drawn;
  auto attempt = [&](int t) {
    if (!drawStroke(t, drawn)) return true;
    if (!deferred) return walk(drawn);
    const bool withinBudget = measure(drawn, rowCounts, false);
    pend(drawn);
    return withinBudget;
  };

  // Below t = 1500 a stroke's draws do not read the painting, and where its walk stops
  // depends on the source alone, so the attempts of one t are drawn ahead, one after another,
  // and measured side by side; they are then taken in order. Those a t did not use are
  // dropped with the generator set back to where the last used one left it.
  struct Drawn {
    bool stroke = false;
    bool withinBudget = true;
    Stroke k;
    std::uint32_t seedAfter = 0;
    int lastLengthAfter = 0, lastWidthAfter = 0;
  };
  std::vector<Drawn> ahead;  // the first aheadCount are this t's; the others keep their room
  std::size_t aheadCount = 0, nextAhead = 0;
  int aheadT = -1;
  auto dropAhead = [&] {
    if (nextAhead > 0 && nextAhead < aheadCount) {
      const Drawn& used = ahead[nextAhead - 1];
      RandSeed = used.seedAfter;
      lastLength = used.lastLengthAfter;
      lastWidth = used.lastWidthAfter;
    }
    aheadCount = 0;
    nextAhead = 0;
    aheadT = -1;
  };
  // The attempt of t that comes next, drawn and measured ahead; `most` bounds the attempts t
  // can still make.
  auto attemptAhead = [&](int t, std::int64_t most) {
    if (aheadT != t || nextAhead == aheadCount) {
      dropAhead();
      std::int64_t work = 0;
      for (std::int64_t i = 0; i < most && work < kWorkAhead && static_cast<int>(aheadCount) < kStrokesAhead; ++i) {
        if (aheadCount == ahead.size()) ahead.emplace_back();
        Drawn& d = ahead[aheadCount++];
        d.stroke = drawStroke(t, d.k);
        d.seedAfter = RandSeed;
        d.lastLengthAfter = lastLength;
        d.lastWidthAfter = lastWidth;
        if (d.stroke) work += d.k.pl * static_cast<std::int64_t>(d.k.stamp.size() + 1) * (2 * d.k.rx + 1) + 64;
        else work += 64;
      }
      ParallelFor(static_cast<int>(aheadCount), 1, [&](int begin, int end) {
        std::vector<std::int64_t> counts;
        for (int i = begin; i < end; ++i)
          if (ahead[i].stroke) ahead[i].withinBudget = measure(ahead[i].k, counts, true);
      });
      aheadT = t;
    }
    Drawn& d = ahead[nextAhead++];
    if (!d.stroke) return true;
    pend(d.k);
    return d.withinBudget;
  };

  for (int t = FirstT(tb2); t >= t1; --t) {
    const int attempts = AttemptsPerRepetition(Steps(t, t1), tb2);
    for (int rep = 0; rep < repetitions; ++rep) {
      if (t % 2 == 0) {
        if (ctx.CancelRequested()) {
          dropAhead();
          flush();
          ReportProgress(ctx, 101, 100, 1, 1);
          return;
        }
        const bool drawAhead = deferred && t < 1500;
        for (int j = 0; roomForStrokes && j < attempts; ++j) {
          const std::int64_t most = static_cast<std::int64_t>(repetitions - rep) * attempts - j;
          if (!(drawAhead ? attemptAhead(t, most) : attempt(t))) break;
          ctx.ProcessMessages();
          completed = j + 1;
        }
      }
      if ((t + completed) % (35 - t / 120) == 0) {
        if (ctx.Form4.Visible()) {
          flush();
          ShowInPreview(ctx, dst);
          DrawPreviewProgress(ctx, (1850 - t) * 200 / 1850);
        } else {
          if (ctx.Form1.PartialResultDue()) {
            flush();
            ctx.Form1.RefreshImage2();
          }
          ctx.ProcessMessages();
          ReportProgress(ctx, 1850 - t, 1850 - t1, 1, 1);
        }
      }
    }
  }
  dropAhead();
  flush();

  Sharpen(dst);
  Sharpen(dst);
  Sharpen(dst);
  ReportProgress(ctx, 101, 100, 1, 1);
}

}  // namespace

void Painting10Strokes(EffectContext& ctx, Bitmap& src, Bitmap& dst, int tb1, int tb2, int tb5, int tb3, int tb4) {
  PaintStrokes(ctx, src, dst, tb1, tb2, tb5, tb3, tb4, false);
}

void Painting10StrokesPreview(EffectContext& ctx, Bitmap& src, Bitmap& dst, int tb1, int tb2, int tb5, int tb3,
                              int tb4) {
  PaintStrokes(ctx, src, dst, tb1, tb2, tb5, tb3, tb4, true);
}

}  // namespace limnara
