#include "painting/random_brush_strokes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/geometry.h"
#include "effects/sobel_sketches.h"
#include "effects/tone.h"
#include "gfx/batch_cells.h"
#include "gfx/batch_length.h"
#include "gfx/numeric.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"
#include "gfx/trial_tally.h"
#include "painting/brush_mark.h"

namespace limnara {

namespace {

constexpr std::int64_t kMaxBudget = 700'000'000;
// A position search gives up after this many draws without a pixel that still differs
// enough (at least this many, and four per pixel of the picture): a picture that already
// matches its painting everywhere, such as a white one, would otherwise be searched forever.
constexpr std::int64_t kMinFruitlessDraws = 100'000;

// How many positions ahead of the one looked at a position search draws.
constexpr int kSearchAhead = 8;
// The least batch among whose scores the next stream of positions is drawn (one with a few
// times as many trials as the stream has chunks), and then sorted into its cells.
constexpr int kBatchForNextStream = 256;
// The share of the trials seen lately between two early ends of a batch that a batch holds:
// about an eighth of what is scored is lost that way.
constexpr double kBatchShareOfEnds = 0.25;
// Mark pixels scored between two polls of the windows at the least: about a fiftieth of a
// second of scoring on one core.
constexpr std::size_t kPixelsBetweenPolls = std::size_t{1} << 23;

// Whether the red of each pixel of the painting still differs from the picture's by the
// tolerance or more, one bit a pixel. The position searches look here: a bit of a map that
// mostly stays in the cache in place of a byte of each of two pictures. The stream of
// positions asks the pictures themselves, many positions at once, so past the first level,
// where only the stream looks, the map is no longer kept.
class DifferingPixels {
 public:
  DifferingPixels(const std::vector<const std::uint8_t*>& srcRows, const std::vector<std::uint8_t*>& dstRows, int width,
                  int tol)
      : srcRows_(srcRows),
        dstRows_(dstRows),
        tol_(tol),
        words_((std::max(width, 0) + 63) / 64),
        bits_(static_cast<std::size_t>(words_) * srcRows.size(), 0) {
    // Each row has words of its own, so rows can be worked out side by side.
    const int height = static_cast<int>(srcRows.size());
    ParallelFor(height, RowGrain(width), [&](int begin, int end) {
      for (int y = begin; y < end; ++y) Update(y, 0, width - 1);
    });
  }

  bool At(int x, int y) const { return (*Word(x, y) >> (x & 63)) & 1; }
  // The same answer from the pictures themselves, whether or not the map is up to date there.
  bool Now(int x, int y) const { return std::abs(srcRows_[y][x * 3 + 2] - dstRows_[y][x * 3 + 2]) >= tol_; }
  void PrefetchPictures(int x, int y) const {
    __builtin_prefetch(srcRows_[y] + x * 3 + 2);
    __builtin_prefetch(dstRows_[y] + x * 3 + 2);
  }
  void Prefetch(int x, int y) const { __builtin_prefetch(Word(x, y)); }

  // Columns x0..x1 of row y of the painting changed.
  void Update(int y, int x0, int x1) {
    const std::uint8_t* s = srcRows_[y];
    const std::uint8_t* d = dstRows_[y];
    std::uint64_t* row = &bits_[static_cast<std::size_t>(y) * words_];
    // A word at a time, its bits gathered without a branch: whether a pixel still differs is
    // as good as random along a painted run.
    for (int x = x0; x <= x1;) {
      const int word = x >> 6;
      const int end = std::min(x1, word * 64 + 63);
      std::uint64_t changed = 0, differs = 0;
      for (; x <= end; ++x) {
        const std::uint64_t bit = std::uint64_t{1} << (x & 63);
        changed |= bit;
        differs |= std::abs(s[x * 3 + 2] - d[x * 3 + 2]) >= tol_ ? bit : 0;
      }
      row[word] = (row[word] & ~changed) | differs;
    }
  }

 private:
  const std::uint64_t* Word(int x, int y) const { return &bits_[static_cast<std::size_t>(y) * words_ + (x >> 6)]; }

  const std::vector<const std::uint8_t*>& srcRows_;
  const std::vector<std::uint8_t*>& dstRows_;
  int tol_;
  int words_;
  std::vector<std::uint64_t> bits_;
};

// Asks for bytes p .. p + bytes - 1.
inline void PrefetchToRead(const std::uint8_t* p, std::ptrdiff_t bytes) {
  for (std::ptrdiff_t at = 0; at < bytes; at += 64) __builtin_prefetch(p + at);
  __builtin_prefetch(p + bytes - 1);
}

// The same, to be written: the scores read them on other cores, and the lines come here ready
// to be written. Kept out of line and out of the compiler's sight,
// which would otherwise drop a call that has no effect it can see.
__attribute__((target("prfchw"), noipa)) void PrefetchToWrite(const std::uint8_t* p, std::ptrdiff_t bytes) {
  for (std::ptrdiff_t at = 0; at < bytes; at += 64) __builtin_prefetch(p + at, 1);
  __builtin_prefetch(p + bytes - 1, 1);
}

// Past the first level the generator gives nothing but positions, two draws each (a new
// brush's two draws take the place of one), so positions are drawn ahead side by side, a
// stream of them at a time, each with one bit saying whether the painting differs there. The
// bits are kept true as strokes paint: a painted square finds the positions it covers through
// cells, each listing its positions in order. A search then only looks for the next bit set.
//
// A stream is drawn in chunks of positions, each chunk on its own, so a stream can be drawn on
// every core among other work: the next stream is drawn while the scores of a batch run. A
// cell's positions lie side by side (a painted square looks at a few hundred of them at the
// largest sizes, which a list through the positions made a chain of cache misses).
class PositionStream {
 public:
  struct Position {
    int x, y;
    std::uint32_t seedAfter;
  };
  static constexpr std::size_t kChunk = std::size_t{1} << 11;
  // Positions drawn at a time, whole chunks: at most about 30,000 strokes' searches at the
  // smaller sizes. A custom brush draws once and leaves the stream every 500 strokes, so a
  // stream drawn where the last was left is a short one, and each drawn where the last ran out
  // twice as long.
  static constexpr std::size_t kShortest = kChunk << 2;
  static constexpr std::size_t kLongest = kChunk << 6;
  static constexpr std::size_t kNone = ~std::size_t{0};

  PositionStream(const DifferingPixels& differing, int width, int height)
      : differing_(differing),
        width_(width),
        height_(height),
        columns_((std::max(width, 1) + kCell - 1) >> kShift),
        cells_(static_cast<std::size_t>(columns_) * ((std::max(height, 1) + kCell - 1) >> kShift)),
        bandRows_((((std::max(height, 1) + kCell - 1) >> kShift) / kBands) + 1) {}

  bool Live() const { return live_; }
  void Drop() { live_ = false; }
  std::size_t Size() const { return length_; }
  // The generator's state before the first position.
  std::uint32_t Start() const { return start_; }
  const Position& operator[](std::size_t i) const { return at_[i]; }

  // Makes ready for `length` positions (whole chunks) from generator state `seed` on, each
  // chunk then drawn by DrawChunk, and the stream then sorted into its cells.
  void Begin(std::uint32_t seed, std::size_t length) {
    length_ = length;
    if (at_.size() < length_) {
      at_.resize(length_);
      differs_.resize(length_ / 64);
      inCells_.resize(length_);
      inBands_.resize(length_);
      chunkBands_.resize(length_ / kChunk * (kBands + 1));
      cellStart_.resize(cells_ + 1);
      placing_.resize(cells_);
    }
    start_ = seed;
    live_ = true;
  }
  int Chunks() const { return static_cast<int>(length_ / kChunk); }

  // Draws chunk k's positions and whether each differs, and lays them out band by band for the
  // sort.
  void DrawChunk(int k) {
    const std::size_t first = static_cast<std::size_t>(k) * kChunk, last = first + kChunk;
    std::uint32_t state = RandSeedAfter(start_, 2 * static_cast<std::uint64_t>(first));
    for (std::size_t i = first; i < last; ++i) {
      Position& p = at_[i];
      p.x = RandomFrom(state, width_);
      p.y = RandomFrom(state, height_);
      p.seedAfter = state;
      differing_.PrefetchPictures(p.x, p.y);
    }
    for (std::size_t word = first / 64; word < last / 64; ++word) {
      std::uint64_t bits = 0;
      for (int b = 0; b < 64; ++b) {
        const Position& p = at_[word * 64 + static_cast<std::size_t>(b)];
        bits |= static_cast<std::uint64_t>(differing_.Now(p.x, p.y)) << b;
      }
      differs_[word] = bits;
    }
    std::uint32_t* bands = &chunkBands_[static_cast<std::size_t>(k) * (kBands + 1)];
    std::fill_n(bands, kBands + 1, 0u);
    for (std::size_t i = first; i < last; ++i) ++bands[Band(at_[i].y) + 1];
    for (int b = 1; b <= kBands; ++b) bands[b] += bands[b - 1];
    for (std::size_t i = first; i < last; ++i) {
      const Position& p = at_[i];
      inBands_[first + bands[Band(p.y)]++] = {
          static_cast<std::uint32_t>(i),
          static_cast<std::uint32_t>(Cell(p.x, p.y) << (2 * kShift)) |
              static_cast<std::uint32_t>((p.y & (kCell - 1)) << kShift | (p.x & (kCell - 1)))};
    }
    // Each band's end moved to where the next band begins: the ends are put back.
    for (int b = kBands; b > 0; --b) bands[b] = bands[b - 1];
    bands[0] = 0;
  }

  // The positions cell by cell, each cell's in rising order: a counting sort of each band of
  // cell rows on its own, so that the bands go side by side (the sort of a long stream on one
  // thread took most of a millisecond). Until every band is sorted the cells are not there,
  // and the squares painted meanwhile are looked at again once they are.
  static constexpr int kBands = 8;
  void BeginSort() {
    sorted_ = false;
    repaintLater_.clear();
  }
  bool Sorted() const { return sorted_; }
  void SortBand(int band) {
    const auto bandCells = static_cast<std::size_t>(bandRows_) * static_cast<std::size_t>(columns_);
    const std::size_t c0 = std::min(cells_, static_cast<std::size_t>(band) * bandCells);
    const std::size_t c1 = std::min(cells_, static_cast<std::size_t>(band + 1) * bandCells);
    const int chunks = Chunks();
    std::uint32_t at = 0;
    for (int k = 0; k < chunks; ++k) {
      const std::uint32_t* bands = &chunkBands_[static_cast<std::size_t>(k) * (kBands + 1)];
      at += bands[band] - bands[0];
    }
    std::fill(placing_.begin() + static_cast<std::ptrdiff_t>(c0), placing_.begin() + static_cast<std::ptrdiff_t>(c1),
              0u);
    auto forBand = [&](auto&& visit) {
      for (int k = 0; k < chunks; ++k) {
        const std::uint32_t* bands = &chunkBands_[static_cast<std::size_t>(k) * (kBands + 1)];
        const std::size_t first = static_cast<std::size_t>(k) * kChunk;
        for (std::uint32_t e = bands[band]; e < bands[band + 1]; ++e) visit(inBands_[first + e]);
      }
    };
    forBand([&](const InBand& p) { ++placing_[p.cellAt >> (2 * kShift)]; });
    for (std::size_t c = c0; c < c1; ++c) {
      cellStart_[c] = at;
      at += placing_[c];
      placing_[c] = cellStart_[c];
    }
    forBand([&](const InBand& p) {
      inCells_[placing_[p.cellAt >> (2 * kShift)]++] = {p.index, static_cast<std::uint16_t>(p.cellAt & (kCell - 1)),
                                                        static_cast<std::uint16_t>((p.cellAt >> kShift) & (kCell - 1))};
    });
  }
  // Once every band is sorted.
  void EndSort() {
    cellStart_[cells_] = static_cast<std::uint32_t>(length_);
    sorted_ = true;
    LookAgain();
  }
  // Sorts what is not sorted yet, side by side, and looks again where the painting changed.
  void FinishSort(HeldPool& pool) {
    if (sorted_) {
      LookAgain();
      return;
    }
    pool.For(kBands, 1, [&](int begin, int end) {
      for (int b = begin; b < end; ++b) SortBand(b);
    });
    EndSort();
  }
  // Columns x0..x1 and rows y0..y1 of the painting changed: the positions there are looked at
  // again later (a stream drawn ahead is not read until it is taken up), among other work.
  void RepaintLater(int x0, int y0, int x1, int y1) { repaintLater_.push_back({x0, y0, x1, y1}); }
  bool LooksAgain() const { return sorted_ && !repaintLater_.empty(); }
  void LookAgain() {
    for (const Square& q : repaintLater_) Repainted(q.x0, q.y0, q.x1, q.y1, 0, 0);
    repaintLater_.clear();
  }

  // Draws the whole stream from generator state `seed` on, side by side; `ranOut` says the
  // last stream was used to its end.
  void Draw(std::uint32_t seed, bool ranOut, HeldPool& pool) {
    Begin(seed, ranOut && live_ ? LengthAfter() : kShortest);
    pool.For(Chunks(), 1, [&](int begin, int end) {
      for (int k = begin; k < end; ++k) DrawChunk(k);
    });
    BeginSort();
    FinishSort(pool);
  }
  // The length of a stream drawn where this one runs out.
  std::size_t LengthAfter() const { return std::min(length_ * 2, kLongest); }

  // The first position from `from` on where the painting differs, or Size().
  std::size_t NextDiffering(std::size_t from) const {
    std::size_t word = from >> 6;
    const std::size_t words = length_ / 64;
    if (word >= words) return length_;
    std::uint64_t bits = differs_[word] & (~std::uint64_t{0} << (from & 63));
    while (bits == 0) {
      if (++word == words) return length_;
      bits = differs_[word];
    }
    return word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
  }

  // The painting changed in columns x0..x1 and rows y0..y1: the positions there from `from`
  // on are looked at again. Gives the first of them before `watchEnd` whose answer changed,
  // or kNone.
  std::size_t Repainted(int x0, int y0, int x1, int y1, std::size_t from, std::size_t watchEnd) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_ - 1);
    y1 = std::min(y1, height_ - 1);
    std::size_t changed = kNone;
    if (!live_ || x0 > x1 || y0 > y1) return changed;
    // The positions in the square first, their picture bytes asked for (the painting's were
    // just painted), then looked at.
    inSquare_.clear();
    for (int r = y0 >> kShift; r <= y1 >> kShift; ++r) {
      for (int c = x0 >> kShift; c <= x1 >> kShift; ++c) {
        const std::size_t cell = static_cast<std::size_t>(r) * columns_ + static_cast<std::size_t>(c);
        const int cx = c << kShift, cy = r << kShift;
        for (std::uint32_t e = cellStart_[cell]; e < cellStart_[cell + 1]; ++e) {
          const InCell& p = inCells_[e];
          const int x = cx + p.dx, y = cy + p.dy;
          if (p.index < from || x < x0 || x > x1 || y < y0 || y > y1) continue;
          differing_.PrefetchPictures(x, y);
          inSquare_.push_back({p.index, x, y});
        }
      }
    }
    for (const Found& p : inSquare_) {
      const std::uint64_t bit = std::uint64_t{1} << (p.index & 63);
      std::uint64_t& word = differs_[p.index >> 6];
      if (differing_.Now(p.x, p.y) == ((word & bit) != 0)) continue;
      word ^= bit;
      if (p.index < watchEnd) changed = std::min<std::size_t>(changed, p.index);
    }
    return changed;
  }

 private:
  static constexpr int kShift = 5;
  static constexpr int kCell = 1 << kShift;

  // A position of a cell, from the cell's corner.
  struct InCell {
    std::uint32_t index;
    std::uint16_t dx, dy;
  };
  struct Found {
    std::uint32_t index;
    int x, y;
  };
  struct Square {
    int x0, y0, x1, y1;
  };
  // A position of a chunk laid out by bands, and its cell with its place in the cell (the cell
  // above twice kShift bits, its row and column from the cell's corner below), so that the sort
  // reads the positions themselves no more.
  struct InBand {
    std::uint32_t index, cellAt;
  };
  int Band(int y) const { return (y >> kShift) / bandRows_; }

  std::size_t Cell(int x, int y) const {
    return static_cast<std::size_t>(y >> kShift) * columns_ + static_cast<std::size_t>(x >> kShift);
  }

  const DifferingPixels& differing_;
  int width_, height_, columns_;
  std::size_t cells_;
  bool live_ = false;
  std::size_t length_ = 0;
  std::uint32_t start_ = 0;
  std::vector<Position> at_;
  std::vector<std::uint64_t> differs_;
  // The positions cell by cell, and where each cell's begin (after the last cell, the end).
  std::vector<InCell> inCells_;
  std::vector<std::uint32_t> cellStart_;
  // Each chunk's positions band by band, and where each band begins in the chunk; each cell's
  // next place while a band is sorted.
  std::vector<InBand> inBands_;
  std::vector<std::uint32_t> chunkBands_, placing_;
  std::vector<Found> inSquare_;
  // Cell rows a band of the sort: every row in one of kBands bands.
  int bandRows_;
  bool sorted_ = false;
  std::vector<Square> repaintLater_;
};

}  // namespace

void RandomBrushStrokes(EffectContext& ctx, Bitmap& src, Bitmap& dst, int minSize, int maxSize, int count, int edge,
                        int precision) {
  if (ctx.PreviewMode() && ctx.Form1.QuietRun) return;
  // Below about half a megapixel one thread is as quick and spends less: nearly every batch of
  // trials ends early at a stroke that meets a later one. With batches kept to a share of the trials between
  // two such ends and the pool's idle threads asleep, eight threads against one on a loaded
  // machine took 0.97 of the wall time at 0.25 MP (1.5 times the processor time) and 0.64 at
  // 0.64 MP, the preview's 800 x 800 crop at 25 %.
  constexpr std::int64_t kSideBySideArea = std::int64_t{1} << 19;
  const CallingThreadAlone alone(static_cast<std::int64_t>(src.Width()) * src.Height() < kSideBySideArea);
  ReportProgress(ctx, 0, 10, 1, 2);
  EnhanceContrast(ctx, src, 10);
  bool firstLevel = ctx.Form4.Effect() == TEffectKind::Painting7;
  RandSeed = 1969;

  const int tol = (255 - precision) / 10;
  const int topSize = ctx.Form4.CheckBox6() ? maxSize * 194 / 100 + 5 : maxSize + 6;
  if (minSize >= maxSize) minSize = maxSize;
  const int w = src.Width(), h = src.Height();
  const int spread = (maxSize - minSize) / 100;
  std::int64_t budget = static_cast<std::int64_t>(w * h / 2) * count / (spread + 1) * 4;
  budget = std::min(budget, kMaxBudget);
  if (ctx.Form4.Label7Caption() == "MAX") budget *= 3;
  int curSize = topSize;
  std::int64_t quota = curSize > 0 ? budget / (static_cast<std::int64_t>(curSize) * curSize) : 0;

  src.SetPixelFormat(PixelFormat::pf24bit);
  dst.SetPixelFormat(PixelFormat::pf24bit);
  dst.SetSize(w, h);
  dst.canvas().Pen.Color = clWhite;
  dst.canvas().Brush.Color = ctx.Form4.Effect() == TEffectKind::Painting7 ? kPainting7Paper : ctx.Form4.FrameFillColor;
  dst.canvas().Brush.Style = BrushStyle::bsSolid;
  dst.canvas().FillRect({0, 0, w, h});

  Bitmap outline(w, h);
  if (!ctx.Form1.QuietRun) DrawSobelHatching(ctx, src, outline, 4, 180, 20);

  PreferLargePages(src);
  PreferLargePages(dst);
  std::vector<const std::uint8_t*> srcRows(h);
  std::vector<std::uint8_t*> dstRows(h);
  for (int y = 0; y < h; ++y) {
    srcRows[y] = src.ScanLine(y);
    dstRows[y] = dst.ScanLine(y);
  }
  const std::ptrdiff_t stride = src.Stride();  // dst has src's size and format, so its stride too

  Bitmap& brushImage = ctx.Form1.BrushImage();
  const Bitmap& sheet = ctx.Picture(RepositoryPicture::Form1ImageList2);
  Bitmap brush(std::max(topSize, 1), std::max(topSize, 1));
  brushImage.SetPixelFormat(PixelFormat::pf24bit);
  // The cell goes into a working brush of its own size, as every later brush does, so the
  // first strokes never depend on a custom brush left there by an earlier run.
  brushImage.SetSize(250, 250);
  CopyImageListCell(sheet, brushImage, 250, 250, 0, 0);
  brush.canvas().StretchDraw({0, 0, brush.Width(), brush.Height()}, brushImage);
  int half = brush.Width() / 2;
  Bitmap patch(brush.Width(), brush.Height());
  // The marks of the strokes of a batch, the current one last: a batch may change the brush.
  std::vector<std::unique_ptr<Mark>> marks;
  marks.push_back(std::make_unique<Mark>(CollectMark(brush, stride)));

  // The sheet's cells scaled to the current size, kept while the size holds: most brush
  // changes then copy a small square instead of copying a cell and scaling it. brushCell is
  // what the working brush should hold (a cell of the sheet, or kCustomBrush), heldCell what
  // it holds; it is given the right one before the routine returns.
  constexpr int kCustomBrush = -1;
  std::vector<Bitmap> scaledCells(38);
  int scaledSize = 0;
  int brushCell = 0, heldCell = 0;
  auto settleBrushImage = [&] {
    if (brushCell == heldCell) return;
    if (brushCell == kCustomBrush) {
      brushImage.Assign(ctx.Picture(RepositoryPicture::CustomBrush));
    } else {
      brushImage.SetPixelFormat(PixelFormat::pf24bit);
      brushImage.SetSize(250, 250);
      CopyImageListCell(sheet, brushImage, 250, 250, brushCell % 5, brushCell / 5);
    }
    heldCell = brushCell;
  };

  int j = 1;
  StartPreviewProgress(ctx);
  const bool preview = ctx.PreviewMode();
  const std::int64_t fruitlessLimit = std::max(kMinFruitlessDraws, static_cast<std::int64_t>(w) * h * 4);
  // An empty picture has no position to paint at.
  bool painting = w > 0 && h > 0;

  // The draws of a position search, kept so that a search made ahead of the strokes before it
  // can be checked against what those strokes painted.
  std::vector<TPoint> reads;
  DifferingPixels differing(srcRows, dstRows, w, tol);
  auto differs = [&](int px, int py) { return differing.At(px, py); };
  // The draws do not depend on what the search finds, so the positions a few draws ahead are
  // made on a copy of the generator and their bytes asked for before they are looked at.
  struct Candidate {
    int x, y;
    std::uint32_t seedAfter;
  };
  auto search = [&](int& x, int& y, bool keep) {
    std::array<Candidate, kSearchAhead> ahead;
    std::uint32_t seed = RandSeed;
    auto draw = [&](Candidate& c) {
      c.x = RandomFrom(seed, w);
      c.y = RandomFrom(seed, h);
      c.seedAfter = seed;
      differing.Prefetch(c.x, c.y);
    };
    for (Candidate& c : ahead) draw(c);
    for (std::int64_t draws = 0; draws < fruitlessLimit; ++draws) {
      Candidate& c = ahead[static_cast<std::size_t>(draws % kSearchAhead)];
      x = c.x;
      y = c.y;
      RandSeed = c.seedAfter;
      if (keep) reads.push_back({x, y});
      if (differs(x, y)) return true;
      draw(c);
    }
    return false;
  };

  HeldPool held;
  // Past the first level the positions come from a stream drawn ahead (see PositionStream),
  // drawn again wherever the generator leaves it (a custom brush's one draw, a batch set back
  // past the start of the stream).
  const bool streaming = ThreadCount() > 1;
  // The stream in use, and the one after it, drawn ahead while a batch is scored once the
  // stream in use is half read (nextDrawn), and kept true as strokes paint from then on.
  std::array<PositionStream, 2> streams{PositionStream(differing, w, h), PositionStream(differing, w, h)};
  PositionStream* current = &streams[0];
  PositionStream* next = &streams[1];
  bool nextDrawn = false;
  std::size_t streamUsed = 0;
  // Counts the streams taken up, so that a position in the stream names the stream too.
  std::uint32_t streamGeneration = 0;
  auto fillStream = [&](bool ranOut) {
    if (ranOut && nextDrawn && next->Start() == RandSeed) {
      next->FinishSort(held);
      std::swap(current, next);
    } else
      current->Draw(RandSeed, ranOut, held);
    nextDrawn = false;
    streamUsed = 0;
    ++streamGeneration;
  };
  // Whether the stream goes on where the generator stands; a new brush's two draws are
  // stepped over.
  auto onStream = [&] {
    const PositionStream& stream = *current;
    if (!stream.Live()) return false;
    if ((streamUsed == 0 ? stream.Start() : stream[streamUsed - 1].seedAfter) == RandSeed) return true;
    if (streamUsed < stream.Size() && stream[streamUsed].seedAfter == RandSeed) {
      ++streamUsed;
      return true;
    }
    return false;
  };
  // The positions before takeFrom were read by strokes already taken; those from it up to
  // watchEnd by strokes of the batch still to be taken, and firstChanged is the first of these
  // whose answer a stroke painted since changed.
  std::size_t takeFrom = 0, watchEnd = 0, firstChanged = PositionStream::kNone;
  auto notePainted = [&](int left, int top, int extent) {
    const int right = left + extent - 1, bottom = top + extent - 1;
    firstChanged = std::min(firstChanged, current->Repainted(left, top, right, bottom, takeFrom, watchEnd));
    if (nextDrawn) next->RepaintLater(left, top, right, bottom);
  };
  // A search along the stream. One that may not draw a new stream (a search of a batch after
  // its first) stops where the stream runs out or is left: its batch ends before it, so the
  // searches of a batch after its first read one stream only.
  enum class Found { kYes, kNo, kStreamEnds };
  auto searchStream = [&](int& x, int& y, bool mayRefill) {
    if (!onStream()) {
      if (!mayRefill) return Found::kStreamEnds;
      fillStream(false);
    }
    std::int64_t drawsLeft = fruitlessLimit;
    for (;;) {
      if (streamUsed == current->Size()) {
        if (!mayRefill) return Found::kStreamEnds;
        RandSeed = (*current)[current->Size() - 1].seedAfter;
        fillStream(true);
      }
      const PositionStream& stream = *current;
      const std::size_t hit = stream.NextDiffering(streamUsed);
      const std::size_t end = hit < stream.Size() ? hit + 1 : stream.Size();
      const auto draws = static_cast<std::int64_t>(end - streamUsed);
      if (draws >= drawsLeft || hit < stream.Size()) {
        const std::size_t last = draws >= drawsLeft ? streamUsed + static_cast<std::size_t>(drawsLeft) - 1 : hit;
        const PositionStream::Position& p = stream[last];
        x = p.x;
        y = p.y;
        RandSeed = p.seedAfter;
        streamUsed = last + 1;
        return last == hit ? Found::kYes : Found::kNo;
      }
      drawsLeft -= draws;
      streamUsed = end;
    }
  };

  const MarkScores scores(srcRows, dstRows, w, h, precision);
  using Outcome = MarkOutcome;
  auto score = [&](const Mark& mark, int x, int y, bool firstLevel) { return scores.Score(mark, x, y, firstLevel); };
  auto prefetchStart = [&](const Mark& mark, int x, int y) { scores.PrefetchStart(mark, x, y); };
  // Past the first level nothing reads the map any more (the stream asks the pictures).
  auto mapRead = [&] { return !streaming || firstLevel; };
  // The bytes a stroke that paints will change, and the bits of the map they move, asked for
  // while the strokes before it are taken: the scores read them on other cores.
  auto prefetchPaint = [&](const Mark& mark, int x, int y) {
    const bool mapNow = mapRead();
    const std::uint8_t* srcCentre = srcRows[y] + x * 3;
    const std::uint8_t* dstCentre = dstRows[y] + x * 3;
    for (const MarkRun& r : mark.runs) {
      if (!r.paint) continue;
      const Clipped c = ClipRun(r, x, y, mark.half, 0, w - 1, h - 1);
      if (c.length == 0) continue;
      const std::ptrdiff_t at = r.offset + c.skip * 3;
      PrefetchToWrite(dstCentre + at, c.length * 3);
      if (mapNow) {
        PrefetchToRead(srcCentre + at, c.length * 3);
        differing.Prefetch(x + r.bx - mark.half + c.skip, y + r.by - mark.half);
      }
    }
  };
  auto paint = [&](const Mark& mark, int x, int y, const Outcome& o) {
    PaintMark(mark, dstRows, w, h, x, y, o);
    if (!mapRead()) return;
    for (const MarkRun& r : mark.runs) {
      if (!r.paint) continue;
      const Clipped c = ClipRun(r, x, y, mark.half, 0, w - 1, h - 1);
      if (c.length == 0) continue;
      const int sx = x + r.bx - mark.half + c.skip;
      differing.Update(y + r.by - mark.half, sx, sx + c.length - 1);
    }
  };
  // Whether afterStroke gives the windows a turn after stroke j.
  auto windowsTurn = [&](int stroke) { return stroke % 2000 == 0 || (preview && stroke % 25000 == 0); };
  // What every stroke ends with, painted or not.
  auto afterStroke = [&] {
    if (!windowsTurn(j)) return;
    if (j % 2000 == 0) {
      ctx.ProcessMessages();
      if (j % 20000 == 0 && &dst == &ctx.Form1.Image2() && !ctx.Form1.RetouchMode) ctx.Form1.RefreshImage2();
    }
    if (preview && j % 25000 == 0 && ctx.Form4.PreviewPaintDue()) {
      ShowInPreview(ctx, dst);
      DrawPreviewProgress(ctx, 200 - (curSize - minSize));
    }
  };
  auto nextJ = [&](int current) {
    if (!firstLevel) return current + 1;
    return Random(100) <= 15 ? current + 1 : current;
  };

  // Strokes are tried in batches: the position searches go ahead one after another on the
  // painting as it stands, the scores are computed side by side, and the strokes are then
  // taken in their order. A stroke whose square an earlier stroke of the batch painted is
  // scored again, and where an earlier stroke changed what a search read, the batch ends
  // there and that stroke starts the next one with the generator as it was.
  struct Trial {
    std::uint32_t seedBefore;
    std::uint32_t markBefore;  // the mark current before it, and the brush cell then
    int brushBefore;
    std::uint32_t streamBefore;  // where in the stream its search began, and which stream
    std::uint32_t generationBefore;
    std::uint32_t lastRead;  // in the stream, of a batch's search along it
    int jBefore;
    int j;
    bool found;
    bool newBrush;  // made ahead in the search, shown at its turn
    std::size_t readsEnd;
  };
  // Where a trial's mark lies and which mark it is: all of a trial that the scores read, apart
  // from the rest, since the searches write it on the calling thread after the scores of the
  // batch before read it on the others.
  struct Placed {
    int x, y;
    std::uint32_t mark;
  };

  // What a new brush shows: the windows' turn and the progress.
  auto brushShown = [&] {
    ctx.ProcessMessages();
    if (!preview && !ctx.Form1.QuietRun) ReportProgress(ctx, topSize - curSize, topSize - minSize, 2, 2);
  };
  // A brush picture of the current size becomes the centre of its turned copy.
  auto cutCentre = [&](Bitmap& square, const Bitmap& turned) {
    const int ox = (turned.Width() - curSize) / 2, oy = (turned.Height() - curSize) / 2;
    square.canvas().CopyRect({0, 0, curSize, curSize}, turned, {ox, oy, ox + curSize, oy + curSize});
  };
  // Marks of a batch's new brushes still to be made: a scaled cell of the sheet and its angle.
  // Their draws and the polls of their turns come in order on the calling thread; the marks are
  // made side by side before the batch's scores. A cancel in those polls leaves the marks
  // unused: the batch's strokes are not taken.
  struct BrushToMake {
    const Bitmap* cell;
    int angle;
    std::size_t mark;
  };
  std::vector<BrushToMake> brushesToMake;
  // Whether each mark of the batch is made, one byte a mark (read and set as atomics).
  std::vector<std::uint8_t> markMade(1, 1);
  // Between batches every mark is made; all but the current one are dropped.
  auto keepCurrentMark = [&] {
    if (marks.size() > 1) marks.erase(marks.begin(), marks.end() - 1);
    markMade.assign(1, 1);
    brushesToMake.clear();
  };
  // A scaled cell of the sheet copied into a brush picture of the current size.
  auto copyCell = [&](const Bitmap& cell, Bitmap& square) {
    for (int by = 0; by < curSize; ++by) std::copy_n(cell.ScanLine(by), curSize * 3, square.ScanLine(by));
  };
  auto makeBrush = [&](const BrushToMake& b) {
    Bitmap square = Bitmap::ForOverwrite(curSize, curSize), turned = Bitmap::ForOverwrite(curSize, curSize);
    copyCell(*b.cell, square);
    RotateKeepingSizeQuiet(square, turned, b.angle);
    cutCentre(square, turned);
    *marks[b.mark] = CollectMark(square, stride);
  };
  // A new brush: a cell of the sheet drawn at random (or the custom brush), scaled to the
  // current size and turned by a random angle; its mark becomes the current one. A brush made
  // ahead of its stroke's turn shows itself at that turn, and a sheet's cell is then turned
  // with the batch's other new brushes.
  auto changeBrush = [&](bool showNow) {
    firstLevel = false;
    const Bitmap* cell = nullptr;
    if (ctx.Form4.CheckBox5()) {
      brushCell = heldCell = kCustomBrush;
      brushImage.Assign(ctx.Picture(RepositoryPicture::CustomBrush));
      // An empty custom brush has no ink at all.
      if (brushImage.Empty())
        brush.Fill(clWhite);
      else
        ResizeBilinear(brushImage, brush);
    } else {
      const int t = Random(38);
      if (scaledSize != curSize) {
        for (Bitmap& c : scaledCells) c = Bitmap();
        scaledSize = curSize;
      }
      Bitmap& scaled = scaledCells[static_cast<std::size_t>(t)];
      if (scaled.Empty()) {
        brushImage.SetPixelFormat(PixelFormat::pf24bit);
        brushImage.SetSize(250, 250);
        CopyImageListCell(sheet, brushImage, 250, 250, t % 5, t / 5);
        heldCell = t;
        scaled = Bitmap(curSize, curSize);
        ResizeBilinear(brushImage, scaled);
      }
      brushCell = t;
      cell = &scaled;
    }
    const int angle = Random(360);
    if (cell != nullptr && !showNow) {
      RotateKeepingSizePolls(ctx, curSize, curSize, angle);
      marks.push_back(std::make_unique<Mark>());
      markMade.push_back(0);
      brushesToMake.push_back({cell, angle, marks.size() - 1});
      return;
    }
    if (cell != nullptr) copyCell(*cell, brush);
    RotateKeepingSize(ctx, brush, patch, angle);
    cutCentre(brush, patch);
    patch.SetSize(curSize, curSize);
    marks.push_back(std::make_unique<Mark>(CollectMark(brush, stride)));
    markMade.push_back(1);
    if (showNow) brushShown();
  };

  const int threads = ThreadCount();
  // Small marks are quick to score: more of them in a batch keep the threads busy for longer
  // than it takes to hand the batch out. But the trials scored after the one a batch ends at are
  // lost, so a batch is kept to a part of the trials seen lately between two such ends; those
  // come about as often per square pixel tried at every size.
  BatchLength batchLength(kBatchShareOfEnds);
  auto batchSize = [&] {
    if (threads <= 1) return std::size_t{1};
    const std::size_t perBatch = (std::size_t{1} << 20) / std::max<std::size_t>(marks.back()->pixels, 1);
    return batchLength.Next(static_cast<double>(curSize) * curSize, static_cast<std::size_t>(threads) * 8,
                            std::min<std::size_t>(perBatch, 16384));
  };
  std::vector<Trial> batch;
  std::vector<Placed> placed;
  // The trials' outcomes, apart from the trials: the scores write them on other cores, and
  // the take reads them back, so they are kept to as few lines as can be.
  std::vector<Outcome> outcomes;
  // The squares the strokes of the batch painted.
  BatchRects painted(threads > 1 ? w : 0, threads > 1 ? h : 0);
  auto overlapsPainted = [&](int px, int py, int extent) {
    return painted.AnyMeets(px, py, px + extent - 1, py + extent - 1);
  };

  // The pool's threads are held for the whole of the strokes: a batch's scores start at once,
  // where waking the threads for each batch took longer than most batches' own part.
  bool cancelled = false;
  held.Run([&] {
    std::size_t scoredSincePoll = 0;
    while (painting && curSize >= minSize + 5) {
      batch.clear();
      placed.clear();
      reads.clear();
      const std::size_t batchLimit = batchSize();
      const bool fromStream = streaming && !firstLevel;
      // The batch starts with the current mark alone.
      keepCurrentMark();
      while (batch.size() < batchLimit) {
        // Made in place: a trial built aside and copied in was read back in wide pieces over
        // its narrow fields, which waited for the stores before it.
        Trial& t = batch.emplace_back(Trial{.seedBefore = RandSeed,
                                            .markBefore = static_cast<std::uint32_t>(marks.size() - 1),
                                            .brushBefore = brushCell,
                                            .streamBefore = static_cast<std::uint32_t>(streamUsed),
                                            .generationBefore = streamGeneration,
                                            .lastRead = 0,
                                            .jBefore = j,
                                            .j = j,
                                            .found = false,
                                            .newBrush = false,
                                            .readsEnd = 0});
        Placed at{0, 0, 0};
        t.j = nextJ(j);
        // A change of size, and a change of brush while the first level's draws come between
        // the positions, are done by the stroke alone. Past the first level a new brush is made
        // here, ahead of the strokes before it: what it draws does not depend on them, it shows
        // itself at its stroke's turn, and it is made again should the batch end before it.
        const bool newBrush = t.j % 500 == 0;
        if (t.j >= quota || (newBrush && (!fromStream || ctx.CancelRequested()))) {
          RandSeed = t.seedBefore;
          batch.pop_back();
          break;
        }
        if (fromStream) {
          // Only the batch's first trial (so far its only one) may draw a new stream.
          const Found found = searchStream(at.x, at.y, batch.size() == 1);
          if (found == Found::kStreamEnds) {
            RandSeed = t.seedBefore;
            streamUsed = t.streamBefore;
            batch.pop_back();
            break;
          }
          t.found = found == Found::kYes;
          t.lastRead = static_cast<std::uint32_t>(streamUsed - 1);
        } else {
          t.found = search(at.x, at.y, true);
        }
        t.readsEnd = reads.size();
        j = t.j;
        t.newBrush = newBrush && t.found;
        if (t.newBrush) changeBrush(false);
        at.mark = static_cast<std::uint32_t>(marks.size() - 1);
        placed.push_back(at);
        if (!t.found) break;
      }

      if (!batch.empty()) {
        outcomes.resize(batch.size());
        const int n = static_cast<int>(batch.size());
        // Only the batch's last trial can have found nothing; it is not scored.
        const int toScore = n - (batch.back().found ? 0 : 1);
        // The batch's new brushes are made first, and the bands of the next stream sorted, by
        // whichever threads come; a trial with a mark not made yet waits for it.
        const int brushes = static_cast<int>(brushesToMake.size());
        // Once drawn, the next stream is sorted among the scores of the next batch as large, and
        // looked at again where the strokes painted since among the scores of each batch after.
        const int bandsToSort = nextDrawn && !next->Sorted() && n >= kBatchForNextStream ? PositionStream::kBands : 0;
        const int lookAgain = nextDrawn && next->LooksAgain() ? 1 : 0;
        const int firstJobs = brushes + bandsToSort + lookAgain;
        std::atomic<int> nextFirstJob{0};
        auto takeFirstJobs = [&] {
          for (int k; (k = nextFirstJob.fetch_add(1, std::memory_order_relaxed)) < firstJobs;) {
            if (k >= brushes + bandsToSort) {
              next->LookAgain();
              continue;
            }
            if (k >= brushes) {
              next->SortBand(k - brushes);
              continue;
            }
            const BrushToMake& b = brushesToMake[static_cast<std::size_t>(k)];
            makeBrush(b);
            std::atomic_ref<std::uint8_t>(markMade[b.mark]).store(1, std::memory_order_release);
          }
        };
        auto made = [&](std::uint32_t mark) {
          return std::atomic_ref<std::uint8_t>(markMade[mark]).load(std::memory_order_acquire) != 0;
        };
        auto scoreTrials = [&](int begin, int end) {
          end = std::min(end, toScore);
          if (begin >= end) return;
          for (int i = begin; i < end; ++i) {
            const Placed& at = placed[i];
            while (!made(at.mark)) std::this_thread::yield();
            if (i == begin) prefetchStart(*marks[at.mark], at.x, at.y);
            if (i + 1 < end && made(placed[i + 1].mark))
              prefetchStart(*marks[placed[i + 1].mark], placed[i + 1].x, placed[i + 1].y);
            outcomes[i] = score(*marks[at.mark], at.x, at.y, firstLevel);
          }
        };
        // Once the stream in use is half read, the next one is drawn among the scores: its chunks
        // are spread over the batch's items, one the last item of each `period`, the trials taking
        // the others in their order.
        int chunks = 0;
        if (fromStream && !nextDrawn && current->Live() && streamUsed * 2 >= current->Size() &&
            n >= kBatchForNextStream) {
          next->Begin((*current)[current->Size() - 1].seedAfter, current->LengthAfter());
          chunks = next->Chunks();
        }
        const int period = chunks > 0 ? std::max(2, (n + chunks) / chunks) : 0;
        held.For(n + chunks, 1, [&](int begin, int end) {
          takeFirstJobs();
          for (int i = begin; i < end;) {
            if (i >= chunks * period) {
              scoreTrials(i - chunks, end - chunks);
              break;
            }
            const int chunkItem = (i / period) * period + period - 1;
            if (i == chunkItem) {
              next->DrawChunk(i / period);
              ++i;
              continue;
            }
            const int runEnd = std::min(end, chunkItem);
            scoreTrials(i - i / period, runEnd - i / period);
            i = runEnd;
          }
        });
        if (chunks > 0) {
          next->BeginSort();
          nextDrawn = true;
        }
        if (bandsToSort > 0) next->EndSort();
        const std::uint32_t batchEnd = RandSeed;
        painted.NextBatch();
        // Where the batch ends before trial t: t is made again from the state it began with.
        auto setBack = [&](const Trial& t) {
          RandSeed = t.seedBefore;
          j = t.jBefore;
          if (streamGeneration == t.generationBefore)
            streamUsed = t.streamBefore;
          else
            current->Drop();
          marks.resize(t.markBefore + 1);
          markMade.resize(marks.size());
          brushCell = t.brushBefore;
        };
        std::size_t readsBegin = 0;
        // The next stroke of the batch that paints, as it was scored, is asked for ahead.
        std::size_t nextPainting = 0;
        auto askNextPainting = [&](std::size_t after) {
          nextPainting = std::max(nextPainting, after);
          while (nextPainting < batch.size() && !(batch[nextPainting].found && outcomes[nextPainting].paint))
            ++nextPainting;
          if (nextPainting < batch.size()) {
            const Placed& n = placed[nextPainting];
            prefetchPaint(*marks[n.mark], n.x, n.y);
          }
        };
        askNextPainting(0);
        watchEnd = fromStream ? streamUsed : 0;
        firstChanged = PositionStream::kNone;
        std::size_t cutAt = batch.size();
        for (std::size_t i = 0; i < batch.size(); ++i) {
          Trial& t = batch[i];
          if (!painted.Empty()) {
            bool same = true;
            if (fromStream) {
              same = firstChanged == PositionStream::kNone || firstChanged > t.lastRead;
            } else {
              for (std::size_t r = readsBegin; same && r < t.readsEnd; ++r) {
                const bool last = r + 1 == t.readsEnd;
                if (overlapsPainted(reads[r].x, reads[r].y, 1) && differs(reads[r].x, reads[r].y) != (last && t.found))
                  same = false;
              }
            }
            if (!same) {
              setBack(t);
              cutAt = i;
              break;
            }
          }
          readsBegin = t.readsEnd;
          if (fromStream) takeFrom = t.lastRead + 1;
          j = t.j;
          if (ctx.CancelRequested()) {
            cancelled = true;
            return;
          }
          if (!t.found) {
            painting = false;
            break;
          }
          // The windows' turns come with the generator where the stroke leaves it. Should they
          // move it, or tick the custom brush, the strokes after this one are made again.
          const std::uint32_t seedAfter = i + 1 < batch.size() ? batch[i + 1].seedBefore : batchEnd;
          const bool turn = t.newBrush || windowsTurn(j);
          const bool customBrush = turn && ctx.Form4.CheckBox5();
          RandSeed = seedAfter;
          if (t.newBrush) brushShown();
          const Placed& at = placed[i];
          const int left = at.x - half, top = at.y - half;
          const Mark& mark = *marks[at.mark];
          Outcome& outcome = outcomes[i];
          if (overlapsPainted(left, top, curSize)) {
            outcome = score(mark, at.x, at.y, firstLevel);
            ++ThisThreadsTrials().scoredAgain;
          }
          if (outcome.paint) {
            if (i >= nextPainting) askNextPainting(i + 1);
            paint(mark, at.x, at.y, outcome);
            notePainted(left, top, curSize);
            if (batchLimit > 1) painted.Add(left, top, left + curSize - 1, top + curSize - 1);
          }
          afterStroke();
          if (turn && (RandSeed != seedAfter || ctx.Form4.CheckBox5() != customBrush)) {
            if (i + 1 < batch.size()) {
              const std::uint32_t moved = RandSeed;
              setBack(batch[i + 1]);
              cutAt = i + 1;
              RandSeed = moved;
            }
            break;
          }
          RandSeed = batchEnd;
        }
        // The strokes' own polls come every 2000 strokes, which at the largest sizes is most of a
        // second: the windows are also polled after each batch once enough mark pixels were
        // scored since the last poll.
        batchLength.Note(cutAt, static_cast<double>(curSize) * curSize, cutAt < batch.size());
        if (batch.size() > 1) ThisThreadsTrials().Batch(static_cast<std::int64_t>(batch.size()), static_cast<std::int64_t>(cutAt));
        scoredSincePoll += batch.size() * marks.back()->pixels;
        if (scoredSincePoll >= kPixelsBetweenPolls) {
          scoredSincePoll = 0;
          ctx.ProcessMessages();
        }
        continue;
      }

      // The stroke that changes the size or the brush, alone.
      j = nextJ(j);
      if (ctx.CancelRequested()) {
        cancelled = true;
        return;
      }

      int x = 0, y = 0;
      if (!(streaming && !firstLevel ? searchStream(x, y, true) == Found::kYes : search(x, y, false))) break;
      takeFrom = watchEnd = streamUsed;

      if (j >= quota) {
        firstLevel = false;
        curSize = curSize * 90 / 100;
        if (curSize < 1) break;
        quota = budget / (static_cast<std::int64_t>(curSize) * curSize);
        brush.SetSize(curSize, curSize);
        patch.SetSize(curSize, curSize);
        half = curSize / 2;
        j = 0;
      }

      if (j % 500 == 0) {
        keepCurrentMark();
        changeBrush(true);
      }

      const Outcome o = score(*marks.back(), x, y, firstLevel);
      if (o.paint) {
        paint(*marks.back(), x, y, o);
        notePainted(x - half, y - half, curSize);
      }
      afterStroke();
    }
  });
  settleBrushImage();
  if (cancelled) {
    ReportProgress(ctx, 101, 100, 1, 1);
    return;
  }
  ReportProgress(ctx, topSize, topSize, 2, 2);

  // Darken along the picture's edges (the hatching) and where the painting still differs.
  DarkenAlongOutline(dst, src, outline, edge);
  ctx.Form1.Running = false;
}

}  // namespace limnara
