#include "painting/region_growing.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/tone.h"
#include "gfx/numeric.h"
#include "gfx/prefetch.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"

namespace limnara {

namespace {

// Colours of the region mask, held as TColor values.
constexpr std::uint32_t kBlank = 0xFFFFFF;   // nothing marked
constexpr std::uint32_t kRegion = 0x007FFF;  // orange: red 255, green 127, blue 0
// Takes orange's place while a region whose own seed colour is orange is filled, so that the
// fill can tell its region from its marks. No mark ever has it: every seed colour has a
// channel below 250.
constexpr std::uint32_t kRegionStandIn = 0xFEFEFE;
// The hole fill counts mask pixels by this green level, which the orange region has.
constexpr int kRegionGreen = 127;

// The textures repeat over these many columns and rows of their tables.
constexpr int kTexColumns = 1023;
constexpr int kTexRows = 767;

constexpr int kSeedDraws = 151;
// The first rings of a region are short and most regions stop among them: they are walked one
// after the other. Further out, rings are walked side by side.
constexpr int kRingsOneByOne = 64;
// Marks worth putting into the mask, or taking out, on more than one thread.
constexpr std::size_t kMarksOneByOne = 1 << 14;
// Pixels of a region's bounds worth searching for holes on more than one thread.
constexpr std::int64_t kHolePixelsOneByOne = 1 << 15;
// Region pixels worth painting on more than one thread.
constexpr std::uint64_t kPaintPixelsOneByOne = 1 << 14;
// Side of the tiles that record where marks were left behind.
constexpr int kTile = 32;
// Mask positions are held in 32 bits.
static_assert(kMaxPicturePixels < (std::int64_t{1} << 32));

inline std::uint32_t ColourAt(const std::uint8_t* p) {
  return p[2] | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[0]) << 16);
}
inline bool IsWhite(const std::uint8_t* p) {
  return p[0] == 255 && p[1] == 255 && p[2] == 255;
}
inline int GreenOf(std::uint32_t c) {
  return static_cast<int>((c >> 8) & 0xFF);
}
// Painted pixels stay below white, so they are never taken for bare paper.
inline std::uint8_t Paint(int v) {
  return static_cast<std::uint8_t>(ClampInt(v, 0, 254));
}

class RegionPainter {
 public:
  RegionPainter(EffectContext& ctx, const Bitmap& src, Bitmap& dst, bool watercolor)
      : ctx_(ctx), src_(src), dst_(dst), w_(src.Width()), h_(src.Height()), watercolor_(watercolor) {}

  void Run();

 private:
  // A rectangle of pixels, all four sides included.
  struct Box {
    int left, top, right, bottom;
    bool Inside(const Box& o) const {
      return left >= o.left && right <= o.right && top >= o.top && bottom <= o.bottom;
    }
  };
  struct Point {
    int x, y;
  };
  struct Span {
    int left, right, y;
  };
  struct Bounds {
    int minX, maxX, minY, maxY;
  };

  // The seed of a region's growing and its colour's channels, and how far the tolerance has
  // opened by this region.
  struct Seed {
    int x, y;
    std::uint32_t colour;
    int r, g, b;
    std::int64_t opening;
  };

  bool FindSeed(int& x, int& y);
  int Grow(int x0, int y0, std::uint32_t c0, std::uint64_t n);
  // Ring r around the seed: the bare pixels close to the seed's colour go to `marks` (as mask
  // positions); the sum of the four sides' longest runs of them. Changes nothing itself.
  int WalkRing(const Seed& seed, int r, std::vector<std::uint32_t>& marks) const;
  void PutMarks(const std::vector<std::uint32_t>& marks, std::size_t from, std::uint32_t colour) {
    for (std::size_t i = from; i < marks.size(); ++i) mask_[marks[i]] = colour;
  }
  Box MarksBox() const;
  // Asks for the source and painted bits of ring r ahead of its walk.
  void PrefetchRing(int x0, int y0, int r) const;
  void PaintRegion(int x0, int y0, std::uint32_t c0, int r);
  void FloodFill(int x, int y, std::uint32_t from, std::uint32_t to);
  Bounds MeasureSpans(const Box& box, std::array<std::int64_t, 4>& sums);
  Bounds MeasureBox(const Box& box, std::uint32_t region, std::array<std::int64_t, 4>& sums);
  void PaintSpans(int x0, int y0, const Bounds& b, const std::array<int, 3>& mean);
  void PaintHoles(int x0, int y0, const Bounds& b, const std::array<int, 3>& mean);
  void ClearMarks(const Box& clear);
  void FinishPixels();

  int Texture(int i, int j) const { return tex_[static_cast<std::size_t>(j) * kTexColumns + i]; }
  // The region's colour at (x, y): its mean shifted by the texture, which the red mean and
  // the seed move so that neighbouring patches do not share the same grain.
  void PaintFromMean(int x0, int y0, int x, int y, const std::array<int, 3>& mean) {
    const int shade = shade_[Texture((x0 + mean[2] + x) % kTexColumns, (y0 + mean[2] + y) % kTexRows)];
    std::uint8_t* d = dstRows_[y] + x * 3;
    d[0] = Paint(mean[0] + shade);
    d[1] = Paint(mean[1] + shade);
    d[2] = Paint(mean[2] + shade);
    rowBits_[static_cast<std::size_t>(y) * rowWords_ + (x >> 6)] |= std::uint64_t{1} << (x & 63);
    colBits_[static_cast<std::size_t>(x) * colWords_ + (y >> 6)] |= std::uint64_t{1} << (y & 63);
  }

  EffectContext& ctx_;
  const Bitmap& src_;
  Bitmap& dst_;
  const int w_, h_;
  const bool watercolor_;
  int tb1_ = 0, tb2_ = 0, tb5_ = 0, tb3_ = 0, tb4_ = 0;
  int growthShift_ = 9;

  // The texture table, row by row, and what a texture level adds to a colour.
  std::vector<std::uint8_t> tex_;
  std::array<int, 256> shade_{};

  std::vector<std::uint32_t> mask_;
  std::vector<std::uint32_t*> maskRows_;
  std::vector<const std::uint8_t*> srcRows_;
  std::vector<std::uint8_t*> dstRows_;
  std::uint64_t painted_ = 0;

  // Which pixels of dst are painted, by rows and by columns: the rings step over painted
  // pixels, which change nothing, a word at a time.
  std::vector<std::uint64_t> rowBits_, colBits_;
  int rowWords_ = 0, colWords_ = 0;
  // The source's colours column by column, for the rings' left and right sides.
  std::vector<std::uint32_t> srcColumns_;

  // The mask pixels the current region marked: those of its first rings, and those of the
  // rings walked side by side, one list a ring.
  std::vector<std::uint32_t> marks_;
  std::vector<std::vector<std::uint32_t>> ringMarks_;
  int groupRings_ = 0;
  std::size_t groupMarks_ = 0;
  // Few marks go in or out on the calling thread alone.
  int MarksGrain() const { return groupMarks_ < kMarksOneByOne ? std::max(groupRings_, 1) : 1; }
  // Tiles of the mask where earlier regions may have left marks (those that were dropped,
  // and fills that spread past their own box), and where some of them may be orange. A
  // region whose box meets no orange left behind finds its pixels among those of its fill.
  std::vector<std::uint8_t> leftMarks_, leftOrange_;
  int tilesX_ = 0, tilesY_ = 0;
  void MarkTiles(std::vector<std::uint8_t>& tiles, const Box& b) {
    for (int ty = b.top / kTile; ty <= b.bottom / kTile; ++ty)
      std::fill_n(tiles.begin() + ty * tilesX_ + b.left / kTile, b.right / kTile - b.left / kTile + 1, 1);
  }
  bool AnyTile(const std::vector<std::uint8_t>& tiles, const Box& b) const {
    for (int ty = b.top / kTile; ty <= b.bottom / kTile; ++ty)
      for (int tx = b.left / kTile; tx <= b.right / kTile; ++tx)
        if (tiles[ty * tilesX_ + tx]) return true;
    return false;
  }

  std::vector<Point> stack_;
  std::vector<Span> spans_;
  // The spans in the bounds, by bands of 64 rows, and where each band starts.
  std::vector<Span> bandSpans_;
  std::vector<int> bandStarts_;
  std::vector<int> colTop_, colBottom_, colCount_;
};

void RegionPainter::Run() {
  tb1_ = ctx_.TB(1);
  tb2_ = ctx_.TB(2);
  tb5_ = ctx_.TB(5);
  tb3_ = ctx_.TB(3);
  tb4_ = ctx_.TB(4);
  // Without the busy flag (the live preview, on a small crop) the tolerance opens sixteen
  // times faster from region to region.
  growthShift_ = ctx_.Form1.Running ? 9 : 5;

  const int strength = 2 * tb4_;
  const PaintTextureTable& table = watercolor_ ? WatercolorTextureTable : ImpastoTextureTable;
  const int mean = table.Mean();
  tex_.resize(static_cast<std::size_t>(kTexColumns) * kTexRows);
  for (int i = 0; i < kTexColumns; ++i)
    for (int j = 0; j < kTexRows; ++j) tex_[static_cast<std::size_t>(j) * kTexColumns + i] = table.At(i, j);
  for (int t = 0; t < 256; ++t) shade_[t] = (mean - t) * strength / 255;

  mask_.assign(static_cast<std::size_t>(w_) * h_, kBlank);
  maskRows_.resize(h_);
  for (int y = 0; y < h_; ++y) maskRows_[y] = mask_.data() + static_cast<std::size_t>(y) * w_;
  rowWords_ = (w_ + 63) / 64;
  colWords_ = (h_ + 63) / 64;
  rowBits_.assign(static_cast<std::size_t>(rowWords_) * h_, 0);
  colBits_.assign(static_cast<std::size_t>(colWords_) * w_, 0);
  tilesX_ = (w_ + kTile - 1) / kTile;
  tilesY_ = (h_ + kTile - 1) / kTile;
  leftMarks_.assign(static_cast<std::size_t>(tilesX_) * tilesY_, 0);
  leftOrange_.assign(leftMarks_.size(), 0);

  const bool drawsIntoResult = ctx_.Form1.Running && !ctx_.Form1.RetouchMode;
  Bitmap& result = ctx_.Form1.Image2();
  if (drawsIntoResult) {
    result.canvas().Brush.Color = clWhite;
    result.canvas().Brush.Style = BrushStyle::bsSolid;
    result.canvas().FillRect({0, 0, result.Width(), result.Height()});
  }

  dst_.SetPixelFormat(PixelFormat::pf24bit);
  dst_.SetSize(w_, h_);
  dst_.Fill(clWhite);
  srcRows_.resize(h_);
  dstRows_.resize(h_);
  for (int y = 0; y < h_; ++y) {
    srcRows_[y] = src_.ScanLine(y);
    dstRows_[y] = dst_.ScanLine(y);
  }
  srcColumns_.resize(static_cast<std::size_t>(w_) * h_);
  // Each range of columns writes its own part of the table.
  ParallelFor(w_, 64, [&](int begin, int end) {
    for (int y = 0; y < h_; ++y) {
      const std::uint8_t* p = srcRows_[y] + begin * 3;
      for (int x = begin; x < end; ++x, p += 3) srcColumns_[static_cast<std::size_t>(x) * h_ + y] = ColourAt(p);
    }
  });
  ReportProgress(ctx_, 0, 85, 1, 1);

  const std::int64_t area = static_cast<std::int64_t>(w_) * h_;
  // A picture of fewer than 140 (100) pixels would divide by 0 here; it counts single pixels.
  const std::uint64_t coverageUnit = static_cast<std::uint64_t>(std::max<std::int64_t>(area / 140, 1));
  const std::uint64_t progressUnit = static_cast<std::uint64_t>(std::max<std::int64_t>(area / 100, 1));
  const std::uint64_t coverageLimit = static_cast<std::uint64_t>(tb1_ / 2);
  const std::uint64_t lastRegion = static_cast<std::uint64_t>(static_cast<std::int64_t>(w_) + h_) * 100;
  const bool preview = ctx_.PreviewMode();

  // A picture without pixels has nowhere to put a seed.
  for (std::uint64_t n = 0; area > 0 && n <= lastRegion; ++n) {
    int x0 = 0, y0 = 0;
    if (!FindSeed(x0, y0)) break;
    if (painted_ / coverageUnit > coverageLimit) break;
    const std::uint32_t c0 = ColourAt(srcRows_[y0] + x0 * 3);
    const int r = Grow(x0, y0, c0, n);
    if (!preview) ctx_.ProcessMessages();
    if (ctx_.CancelRequested()) return;
    // Regions that stop within three rings are too small to keep; their marks stay.
    if (r >= 4) {
      PaintRegion(x0, y0, c0, r);
    } else if (!marks_.empty()) {
      const Box marked = MarksBox();
      MarkTiles(leftMarks_, marked);
      if (c0 == kRegion) MarkTiles(leftOrange_, marked);
    }
    // The result pane gets the painting at the end; on the way only for a display that shows it.
    if (n % 150 == 0 && drawsIntoResult && ctx_.Form1.PartialResultDue()) {
      result.canvas().CopyRect({0, 0, w_, h_}, dst_, {0, 0, w_, h_});
      ctx_.Form1.RefreshImage2();
    }
    if (n % 33 == 0) ReportProgress(ctx_, static_cast<int>(painted_ / progressUnit), 85, 1, 1);
  }

  FinishPixels();
  ReportProgress(ctx_, 85, 85, 1, 1);
  AdjustSaturation(ctx_, dst_, (tb5_ - 50) * 2);
  if (drawsIntoResult) {
    result.canvas().Draw(0, 0, dst_);
    ctx_.Form1.RefreshImage2();
  }
  ctx_.Form1.Running = false;
}

bool RegionPainter::FindSeed(int& x, int& y) {
  for (int attempt = 0; attempt < kSeedDraws; ++attempt) {
    x = Random(w_ - 1);
    y = Random(h_ - 1);
    const std::uint8_t* d = dstRows_[y] + x * 3;
    const std::uint8_t* s = srcRows_[y] + x * 3;
    if (IsWhite(d) && (s[0] < 250 || s[1] < 250 || s[2] < 250)) return true;
  }
  return false;
}

// Calls f(i) for every position from..to whose bit is clear.
template <typename F>
inline void ForEachClear(const std::uint64_t* words, int from, int to, F&& f) {
  const int first = from >> 6, last = to >> 6;
  for (int k = first; k <= last; ++k) {
    std::uint64_t open = ~words[k];
    if (k == first) open &= ~std::uint64_t{0} << (from & 63);
    if (k == last) open &= ~std::uint64_t{0} >> (63 - (to & 63));
    while (open) {
      f((k << 6) | __builtin_ctzll(open));
      open &= open - 1;
    }
  }
}

inline bool StopsAt(int r, int longestSum) {
  return (r < 20 && longestSum < 4) || (r >= 20 && longestSum < 11);
}

// Grows square rings around the seed while enough of each ring matches the seed colour and
// returns the ring it stopped at (one past the largest when it never stopped). A ring reads only
// the source and which pixels are painted, and only its own marks depend on it, so the outer
// rings are walked side by side, and the marks of those walked past the one the growing stops
// at are dropped.
int RegionPainter::Grow(int x0, int y0, std::uint32_t c0, std::uint64_t n) {
  const Seed seed{x0,
                  y0,
                  c0,
                  static_cast<int>(c0 & 0xFF),
                  static_cast<int>((c0 >> 8) & 0xFF),
                  static_cast<int>((c0 >> 16) & 0xFF),
                  static_cast<std::int64_t>((n * static_cast<std::uint64_t>(tb2_ + 1)) >> growthShift_)};
  const int largest = std::max({x0, w_ - x0, y0, h_ - y0});
  marks_.clear();
  groupRings_ = 0;
  groupMarks_ = 0;
  const int threads = ThreadCount();
  // Rings this far ahead are asked for while the current one is walked.
  constexpr int kAhead = 4;
  for (int q = 1; q <= kAhead; ++q) PrefetchRing(x0, y0, q);
  int r = 1;
  for (; r <= largest && (r <= kRingsOneByOne || threads == 1); ++r) {
    PrefetchRing(x0, y0, r + kAhead);
    const std::size_t from = marks_.size();
    const int longestSum = WalkRing(seed, r, marks_);
    PutMarks(marks_, from, c0);
    if (StopsAt(r, longestSum)) return r;
  }
  if (r > largest) return r;
  // The threads take the outer rings one at a time in their order and leave off past the
  // first ring seen to stop: every ring up to the one the growing stops at is walked, whatever
  // the threads' pace.
  const int first = r;
  if (static_cast<int>(ringMarks_.size()) < largest - first + 1) ringMarks_.resize(largest - first + 1);
  std::atomic<int> next{first};
  std::atomic<int> stop{largest + 1};
  ParallelFor(threads, 1, [&](int, int) {
    // Each thread asks for the memory of its next ring while it walks the one before.
    int q = next.fetch_add(1);
    if (q <= largest) PrefetchRing(x0, y0, q);
    while (q <= largest && q < stop.load(std::memory_order_relaxed)) {
      const int after = next.fetch_add(1);
      if (after <= largest && after < stop.load(std::memory_order_relaxed)) PrefetchRing(x0, y0, after);
      std::vector<std::uint32_t>& marks = ringMarks_[q - first];
      marks.clear();
      if (StopsAt(q, WalkRing(seed, q, marks))) {
        int seen = stop.load();
        while (q < seen && !stop.compare_exchange_weak(seen, q)) {
        }
      }
      q = after;
    }
  });
  r = std::min(stop.load(), largest + 1);
  // The ring it stops at keeps its marks. Rings hold different pixels, so their marks go in
  // side by side.
  groupRings_ = std::min(r, largest) - first + 1;
  groupMarks_ = 0;
  for (int k = 0; k < groupRings_; ++k) groupMarks_ += ringMarks_[k].size();
  ParallelFor(groupRings_, MarksGrain(), [&](int begin, int end) {
    for (int k = begin; k < end; ++k) PutMarks(ringMarks_[k], 0, c0);
  });
  return r;
}

// Asks for the cache lines of [first, last] ahead of their use; the hardware cannot foresee
// them, because each ring reads rows and columns the ring before it did not.
template <typename T>
inline void PrefetchRange(const T* first, const T* last) {
  constexpr std::uintptr_t kLine = kCacheLineBytes;
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(last);
  for (std::uintptr_t a = reinterpret_cast<std::uintptr_t>(first) & ~(kLine - 1); a <= end; a += kLine)
    PrefetchLine(reinterpret_cast<const void*>(a));
}

void RegionPainter::PrefetchRing(int x0, int y0, int r) const {
  const int left = std::max(x0 - r, 0), right = std::min(x0 + r, w_ - 1);
  const int top = std::max(y0 - r, 0), bottom = std::min(y0 + r, h_ - 1);
  for (const int y : {y0 - r, y0 + r}) {
    if (y < 0 || y >= h_) continue;
    const std::uint64_t* bits = rowBits_.data() + static_cast<std::size_t>(y) * rowWords_;
    PrefetchRange(bits + (left >> 6), bits + (right >> 6));
    PrefetchRange(srcRows_[y] + left * 3, srcRows_[y] + right * 3 + 2);
  }
  for (const int x : {x0 - r, x0 + r}) {
    if (x < 0 || x >= w_) continue;
    const std::uint64_t* bits = colBits_.data() + static_cast<std::size_t>(x) * colWords_;
    PrefetchRange(bits + (top >> 6), bits + (bottom >> 6));
    const std::uint32_t* column = srcColumns_.data() + static_cast<std::size_t>(x) * h_;
    PrefetchRange(column + top, column + bottom);
  }
}

int RegionPainter::WalkRing(const Seed& seed, int r, std::vector<std::uint32_t>& marks) const {
  const int x0 = seed.x, y0 = seed.y;
  // No distance of two colours reaches 766, so a wider tolerance changes nothing.
  const int thr =
      static_cast<int>(std::min<std::int64_t>(std::max(tb2_ - r, tb2_ >> 3) + 1 + seed.opening, 766));
  const int left = std::max(x0 - r, 0), right = std::min(x0 + r, w_ - 1);
  const int top = std::max(y0 - r, 0), bottom = std::min(y0 + r, h_ - 1);
  int run = 0, longest = 0;
  // Painted pixels are never visited: they would change nothing, not even the run.
  auto visit = [&](std::size_t at, std::uint32_t c) {
    const int d = std::abs(static_cast<int>(c & 0xFF) - seed.r) +
                  std::abs(static_cast<int>((c >> 8) & 0xFF) - seed.g) +
                  std::abs(static_cast<int>(c >> 16) - seed.b);
    if (d < thr) {
      marks.push_back(static_cast<std::uint32_t>(at));
      longest = std::max(longest, ++run);
    } else {
      run = 0;
    }
  };
  int total = 0;
  for (const int y : {y0 - r, y0 + r}) {
    if (y < 0 || y >= h_) continue;
    run = longest = 0;
    const std::uint8_t* row = srcRows_[y];
    const std::size_t base = static_cast<std::size_t>(y) * w_;
    ForEachClear(rowBits_.data() + static_cast<std::size_t>(y) * rowWords_, left, right,
                 [&](int x) { visit(base + x, ColourAt(row + x * 3)); });
    total += longest;
  }
  for (const int x : {x0 - r, x0 + r}) {
    if (x < 0 || x >= w_) continue;
    run = longest = 0;
    const std::uint32_t* column = srcColumns_.data() + static_cast<std::size_t>(x) * h_;
    ForEachClear(colBits_.data() + static_cast<std::size_t>(x) * colWords_, top, bottom,
                 [&](int y) { visit(static_cast<std::size_t>(y) * w_ + x, column[y]); });
    total += longest;
  }
  return total;
}

RegionPainter::Box RegionPainter::MarksBox() const {
  Box b{w_, h_, -1, -1};
  for (const std::uint32_t i : marks_) {
    const int x = static_cast<int>(i % static_cast<std::uint32_t>(w_)),
              y = static_cast<int>(i / static_cast<std::uint32_t>(w_));
    b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
  }
  return b;
}

// Recolours the 4-connected surface of `from` around (x, y) to `to`, which must differ.
void RegionPainter::FloodFill(int x, int y, std::uint32_t from, std::uint32_t to) {
  stack_.clear();
  spans_.clear();
  stack_.push_back({x, y});
  while (!stack_.empty()) {
    const Point p = stack_.back();
    stack_.pop_back();
    std::uint32_t* row = maskRows_[p.y];
    if (row[p.x] != from) continue;
    int l = p.x, r = p.x;
    while (l > 0 && row[l - 1] == from) --l;
    while (r + 1 < w_ && row[r + 1] == from) ++r;
    std::fill(row + l, row + r + 1, to);
    spans_.push_back({l, r, p.y});
    for (const int ny : {p.y - 1, p.y + 1}) {
      if (ny < 0 || ny >= h_) continue;
      const std::uint32_t* next = maskRows_[ny];
      bool inRun = false;
      for (int i = l; i <= r; ++i) {
        const bool open = next[i] == from;
        if (open && !inRun) stack_.push_back({i, ny});
        inRun = open;
      }
    }
  }
}

// The region's sums and bounds, taken column by column: the bounds keep the order of their
// first use, so a pixel that lowers a minimum does not also raise the maximum, and the first
// pixel raises neither.
RegionPainter::Bounds RegionPainter::MeasureBox(const Box& box, std::uint32_t region,
                                                std::array<std::int64_t, 4>& sums) {
  Bounds b{w_, 1, h_, 1};
  for (int x = box.left; x <= box.right; ++x)
    for (int y = box.top; y <= box.bottom; ++y) {
      if (maskRows_[y][x] != region) continue;
      const std::uint8_t* s = srcRows_[y] + x * 3;
      sums[0] += s[0];
      sums[1] += s[1];
      sums[2] += s[2];
      ++sums[3];
      if (x < b.minX)
        b.minX = x;
      else if (x > b.maxX)
        b.maxX = x;
      if (y < b.minY)
        b.minY = y;
      else if (y > b.maxY)
        b.maxY = y;
    }
  return b;
}

// The same from the fill's spans, when they are all of the region inside the box. Only the
// top pixel of a column can lower the running minimum of the rows, and only when it lies above
// every pixel of the columns before it.
RegionPainter::Bounds RegionPainter::MeasureSpans(const Box& box, std::array<std::int64_t, 4>& sums) {
  const int width = box.right - box.left + 1;
  colTop_.assign(width, INT_MAX);
  colBottom_.assign(width, -1);
  colCount_.assign(width, 0);
  for (const Span& sp : spans_) {
    if (sp.y < box.top || sp.y > box.bottom) continue;
    const int l = std::max(sp.left, box.left), r = std::min(sp.right, box.right);
    const std::uint8_t* s = srcRows_[sp.y] + l * 3;
    for (int x = l; x <= r; ++x, s += 3) {
      sums[0] += s[0];
      sums[1] += s[1];
      sums[2] += s[2];
      const int i = x - box.left;
      colTop_[i] = std::min(colTop_[i], sp.y);
      colBottom_[i] = std::max(colBottom_[i], sp.y);
      ++colCount_[i];
    }
    if (l <= r) sums[3] += r - l + 1;
  }
  Bounds b{w_, 1, h_, 1};
  bool first = true;
  for (int i = 0; i < width; ++i) {
    if (colCount_[i] == 0) continue;
    const int x = box.left + i;
    if (first) {
      first = false;
      b.minX = x;
      b.minY = colTop_[i];
    } else {
      b.maxX = std::max(b.maxX, x);
      if (colTop_[i] < b.minY)
        b.minY = colTop_[i];
      else
        b.maxY = std::max(b.maxY, colTop_[i]);
    }
    if (colCount_[i] >= 2) {
      b.maxX = std::max(b.maxX, x);
      b.maxY = std::max(b.maxY, colBottom_[i]);
    }
  }
  return b;
}

void RegionPainter::PaintRegion(int x0, int y0, std::uint32_t c0, int r) {
  const std::uint32_t region = c0 == kRegion ? kRegionStandIn : kRegion;
  maskRows_[y0][x0] = c0;
  marks_.push_back(static_cast<std::uint32_t>(static_cast<std::size_t>(y0) * w_ + x0));
  FloodFill(x0, y0, c0, region);

  const Box box{std::max(x0 - r, 0), std::max(y0 - r, 0), std::min(w_ - 1, x0 + r), std::min(h_ - 1, y0 + r)};
  bool ownPixelsOnly = region == kRegionStandIn;
  if (!ownPixelsOnly) ownPixelsOnly = !AnyTile(leftOrange_, box);
  // Blue, green and red sums and the count, which starts at 1.
  std::array<std::int64_t, 4> sums = {0, 0, 0, 1};
  const Bounds b = ownPixelsOnly ? MeasureSpans(box, sums) : MeasureBox(box, region, sums);
  std::array<int, 3> mean = {static_cast<int>(sums[0] / sums[3]), static_cast<int>(sums[1] / sums[3]),
                             static_cast<int>(sums[2] / sums[3])};
  const int jitter = Random(24) - 8;
  for (int& c : mean) c = ClampByte(c + jitter);

  if (ownPixelsOnly) {
    PaintSpans(x0, y0, b, mean);
  } else {
    for (int y = b.minY; y <= b.maxY; ++y) {
      const std::uint32_t* m = maskRows_[y];
      for (int x = b.minX; x <= b.maxX; ++x) {
        if (m[x] != region) continue;
        PaintFromMean(x0, y0, x, y, mean);
        ++painted_;
      }
    }
  }
  if (region == kRegionStandIn)
    for (const Span& sp : spans_)
      std::fill(maskRows_[sp.y] + sp.left, maskRows_[sp.y] + sp.right + 1, kRegion);

  PaintHoles(x0, y0, b, mean);

  // Clear every pixel the rings of this region may have marked.
  const Box clear{std::max(x0 - r - 1, 0), std::max(y0 - r - 1, 0), std::min(x0 + r, w_ - 1),
                  std::min(y0 + r, h_ - 1)};
  ClearMarks(clear);
  // What the fill reached outside stays orange.
  auto spreadTo = [&](int l, int rr, int y) {
    if (l > rr) return;
    MarkTiles(leftMarks_, {l, y, rr, y});
    MarkTiles(leftOrange_, {l, y, rr, y});
  };
  for (const Span& sp : spans_) {
    if (sp.y < clear.top || sp.y > clear.bottom) {
      spreadTo(sp.left, sp.right, sp.y);
    } else {
      spreadTo(sp.left, std::min(sp.right, clear.left - 1), sp.y);
      spreadTo(std::max(sp.left, clear.right + 1), sp.right, sp.y);
    }
  }
}

// Whitens the clear box: the current region's marks all lie in it, and every other marked
// pixel there lies in a tile where earlier regions left marks.
void RegionPainter::ClearMarks(const Box& clear) {
  for (const std::uint32_t i : marks_) mask_[i] = kBlank;
  ParallelFor(groupRings_, MarksGrain(), [&](int begin, int end) {
    for (int k = begin; k < end; ++k)
      for (const std::uint32_t i : ringMarks_[k]) mask_[i] = kBlank;
  });
  for (int ty = clear.top / kTile; ty <= clear.bottom / kTile; ++ty)
    for (int tx = clear.left / kTile; tx <= clear.right / kTile; ++tx) {
      const int t = ty * tilesX_ + tx;
      if (!leftMarks_[t]) continue;
      const Box tile{tx * kTile, ty * kTile, std::min(tx * kTile + kTile, w_) - 1,
                     std::min(ty * kTile + kTile, h_) - 1};
      const int l = std::max(tile.left, clear.left), r = std::min(tile.right, clear.right);
      for (int y = std::max(tile.top, clear.top); y <= std::min(tile.bottom, clear.bottom); ++y)
        std::fill(maskRows_[y] + l, maskRows_[y] + r + 1, kBlank);
      if (tile.Inside(clear)) leftMarks_[t] = leftOrange_[t] = 0;
    }
}

// Paints the fill's spans within the bounds. A large region goes in bands of 64 rows side by
// side (the painted bits of a column hold 64 rows a word); spans never overlap.
void RegionPainter::PaintSpans(int x0, int y0, const Bounds& b, const std::array<int, 3>& mean) {
  if (b.minX > b.maxX || b.minY > b.maxY) return;
  auto paint = [&](const Span& sp) {
    for (int x = sp.left; x <= sp.right; ++x) PaintFromMean(x0, y0, x, sp.y, mean);
  };
  const int firstBand = b.minY >> 6, bands = (b.maxY >> 6) - firstBand + 1;
  bandStarts_.assign(static_cast<std::size_t>(bands) + 1, 0);
  std::uint64_t pixels = 0;
  for (const Span& sp : spans_) {
    if (sp.y < b.minY || sp.y > b.maxY) continue;
    const int l = std::max(sp.left, b.minX), r = std::min(sp.right, b.maxX);
    if (l > r) continue;
    pixels += static_cast<std::uint64_t>(r - l + 1);
    ++bandStarts_[(sp.y >> 6) - firstBand + 1];
  }
  painted_ += pixels;
  if (pixels < kPaintPixelsOneByOne || bands == 1) {
    for (const Span& sp : spans_) {
      if (sp.y < b.minY || sp.y > b.maxY) continue;
      const int l = std::max(sp.left, b.minX), r = std::min(sp.right, b.maxX);
      if (l <= r) paint({l, r, sp.y});
    }
    return;
  }
  for (int k = 0; k < bands; ++k) bandStarts_[k + 1] += bandStarts_[k];
  bandSpans_.resize(static_cast<std::size_t>(bandStarts_[bands]));
  std::vector<int> filled(bandStarts_.begin(), bandStarts_.end() - 1);
  for (const Span& sp : spans_) {
    if (sp.y < b.minY || sp.y > b.maxY) continue;
    const int l = std::max(sp.left, b.minX), r = std::min(sp.right, b.maxX);
    if (l <= r) bandSpans_[filled[(sp.y >> 6) - firstBand]++] = {l, r, sp.y};
  }
  ParallelFor(bands, 1, [&](int begin, int end) {
    for (int i = bandStarts_[begin]; i < bandStarts_[end]; ++i) paint(bandSpans_[i]);
  });
}

// Bare pixels mostly surrounded by the region (8 of their 25 neighbours) take its colour too,
// whatever was painted there before. Bands of 64 rows (the painted bits of a column hold 64 rows
// a word) go side by side; each keeps every column's count over the five rows around its row
// and slides the sum of five columns along the row.
void RegionPainter::PaintHoles(int x0, int y0, const Bounds& b, const std::array<int, 3>& mean) {
  const int left = b.minX + 2, right = b.maxX - 2, top = b.minY + 2, bottom = b.maxY - 2;
  if (left > right || top > bottom) return;
  const int width = b.maxX - b.minX + 1;
  const int firstBand = top >> 6, bands = (bottom >> 6) - firstBand + 1;
  const std::int64_t area = static_cast<std::int64_t>(width) * (bottom - top + 1);
  const int grain = area < kHolePixelsOneByOne ? bands : 1;
  ParallelFor(bands, grain, [&](int begin, int end) {
    std::vector<int> columns(static_cast<std::size_t>(width));
    auto addRow = [&](int y, int sign) {
      const std::uint32_t* m = maskRows_[y] + b.minX;
      for (int i = 0; i < width; ++i) columns[i] += sign * (GreenOf(m[i]) == kRegionGreen);
    };
    for (int band = firstBand + begin; band < firstBand + end; ++band) {
      const int from = std::max(top, band << 6), to = std::min(bottom, (band << 6) + 63);
      std::fill(columns.begin(), columns.end(), 0);
      for (int y = from - 2; y <= from + 2; ++y) addRow(y, 1);
      for (int y = from; y <= to; ++y) {
        if (y > from) {
          addRow(y + 2, 1);
          addRow(y - 3, -1);
        }
        const std::uint32_t* m = maskRows_[y];
        // Columns x - 2 to x + 2 of the count, x = left first.
        int around = 0;
        for (int i = 0; i < 5; ++i) around += columns[i];
        for (int x = left;; ++x) {
          if (m[x] == kBlank && around >= 8) PaintFromMean(x0, y0, x, y, mean);
          if (x == right) break;
          around += columns[x + 3 - b.minX] - columns[x - 2 - b.minX];
        }
      }
    }
  });
}

// What follows the regions changes each pixel by itself, in three steps: the pixels still
// bare take the source's colour under the texture; then a grain that grows with the brightness
// (watercolour only) lightens them and the brightness shifts, with one draw per pixel, column
// by column; then the source's edges become darker lines, darker still in dark areas. Bands of
// rows take all three at once, each column of a band drawing from the state the generator has
// when that column's draws begin.
void RegionPainter::FinishPixels() {
  const int shift = tb3_ - 127;
  const std::uint32_t start = RandSeed;
  const RandomDrawsAhead column(static_cast<std::uint64_t>(h_));
  ParallelFor(h_, 16, [&](int begin, int end) {
    std::vector<std::uint32_t> states(w_);
    std::uint32_t s = RandomDrawsAhead(static_cast<std::uint64_t>(begin))(start);
    for (int x = 0; x < w_; ++x, s = column(s)) states[x] = s;
    for (int y = begin; y < end; ++y) {
      const std::uint8_t* src = srcRows_[y];
      const std::uint8_t* below = y + 1 < h_ ? srcRows_[y + 1] : nullptr;
      std::uint8_t* d = dstRows_[y];
      const std::uint8_t* texRow = tex_.data() + static_cast<std::size_t>(y % kTexRows) * kTexColumns;
      for (int x = 0; x < w_; ++x) {
        const std::uint8_t* p = src + x * 3;
        std::uint8_t* q = d + x * 3;
        if (IsWhite(q)) {
          const int t = shade_[texRow[x % kTexColumns]];
          q[0] = Paint(p[0] + t);
          q[1] = Paint(p[1] + t);
          q[2] = Paint(p[2] + t);
        }
        const int a = watercolor_ ? (q[0] + q[1] + q[2]) >> 5 : 0;
        const int g = a + RandomFrom(states[x], a >> 2) + shift;
        q[0] = static_cast<std::uint8_t>(ClampByte(q[0] + g));
        q[1] = static_cast<std::uint8_t>(ClampByte(q[1] + g));
        q[2] = static_cast<std::uint8_t>(ClampByte(q[2] + g));
        if (below == nullptr || x + 1 >= w_) continue;
        const std::uint8_t* b = below + x * 3;
        int e = 0;
        for (int c = 0; c < 3; ++c) e += std::abs(p[c] - p[c + 3]) + std::abs(p[c] - b[c]);
        e /= 4;
        e = e * (356 - (p[0] + p[1] + p[2]) / 3) / 256;
        e = std::min(e, 65);
        if (e < 5) continue;
        for (int c = 0; c < 3; ++c) q[c] = static_cast<std::uint8_t>(std::max(q[c] - e, 0));
      }
    }
  });
  RandSeed = RandomDrawsAhead(static_cast<std::uint64_t>(w_) * static_cast<std::uint64_t>(h_))(start);
}

}  // namespace

void RegionGrowingPaint(EffectContext& ctx, const Bitmap& src, Bitmap& dst, std::string_view kind) {
  Bitmap copy;
  RegionPainter(ctx, As24Bit(src, copy), dst, kind == "Watercolor").Run();
}

}  // namespace limnara
