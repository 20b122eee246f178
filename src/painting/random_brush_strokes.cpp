#include "painting/random_brush_strokes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "effects/effect_runtime.h"
#include "effects/geometry.h"
#include "effects/sobel_sketches.h"
#include "effects/tone.h"
#include "gfx/batch_cells.h"
#include "gfx/batch_length.h"
#include "gfx/batch_scheme.h"
#include "gfx/numeric.h"
#include "gfx/prefetch.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"
#include "gfx/trial_tally.h"
#include "gfx/wide_lanes.h"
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
// tolerance or more, one bit a pixel, kept true as strokes paint. The position searches and
// the stream of positions look here: a bit of a map that mostly stays in the cache in place of
// a byte of each of two pictures, which at 12 megapixels are twice the size of the cache (the
// stream asking the pictures spent a third of the run's processor time on the misses).
#if defined(__x86_64__)
#pragma GCC push_options
#pragma GCC target("ssse3")
// Whether the red bytes of 16 pixels (48 bytes from s and d) differ by tol or more, pixel i in
// bit i: the bytes are compared as they lie and the red ones gathered after, three byte
// shuffles in place of sixteen steps of a pixel each.
inline std::uint32_t DifferingReds16(const std::uint8_t* s, const std::uint8_t* d, __m128i tol) {
  constexpr char z = -128;  // a shuffle's zero
  const __m128i pick[3] = {
      _mm_setr_epi8(2, 5, 8, 11, 14, z, z, z, z, z, z, z, z, z, z, z),
      _mm_setr_epi8(z, z, z, z, z, 1, 4, 7, 10, 13, z, z, z, z, z, z),
      _mm_setr_epi8(z, z, z, z, z, z, z, z, z, z, 0, 3, 6, 9, 12, 15),
  };
  __m128i reds = _mm_setzero_si128();
  for (int k = 0; k < 3; ++k) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 16 * k));
    const __m128i diff = _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
    const __m128i far = _mm_cmpeq_epi8(_mm_max_epu8(diff, tol), diff);
    reds = _mm_or_si128(reds, _mm_shuffle_epi8(far, pick[k]));
  }
  return static_cast<std::uint32_t>(_mm_movemask_epi8(reds));
}

// Pixels x, x + 1 .. of a row, 16 at a time while 16 more lie within end (in one word of the
// map): their bits in changed and differs. Gives the first pixel left.
int DifferingBy16(const std::uint8_t* s, const std::uint8_t* d, int x, int end, int tol, std::uint64_t& changed,
                  std::uint64_t& differs) {
  const __m128i tolerance = _mm_set1_epi8(static_cast<char>(tol));
  for (; x + 15 <= end; x += 16) {
    changed |= std::uint64_t{0xFFFF} << (x & 63);
    differs |= static_cast<std::uint64_t>(DifferingReds16(s + x * 3, d + x * 3, tolerance)) << (x & 63);
  }
  return x;
}
#pragma GCC pop_options
#endif

class DifferingPixels {
 public:
  // The rows are given later, before MarkAll.
  DifferingPixels(const std::vector<const std::uint8_t*>& srcRows, const std::vector<std::uint8_t*>& dstRows, int width,
                  int height, int tol)
      : srcRows_(srcRows),
        dstRows_(dstRows),
        width_(width),
        height_(height),
        tol_(tol),
        words_((std::max(width, 0) + 63) / 64),
        bits_(static_cast<std::size_t>(words_) * static_cast<std::size_t>(std::max(height, 0)), 0) {}

  // Works the whole map out from the pictures as they stand.
  void MarkAll() {
    // Each row has words of its own, so rows can be worked out side by side.
    ParallelFor(height_, RowGrain(width_), [&](int begin, int end) {
      for (int y = begin; y < end; ++y) Update(y, 0, width_ - 1);
    });
  }

  bool At(int x, int y) const { return (*Word(x, y) >> (x & 63)) & 1; }
  void Prefetch(int x, int y) const { PrefetchLine(Word(x, y)); }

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
#if defined(__x86_64__)
      if (sixteenAtOnce_ && x + 15 <= end) x = DifferingBy16(s, d, x, end, tol_, changed, differs);
#endif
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
  int width_, height_;
  int tol_;
#if defined(__x86_64__)
  // The bytes' comparison takes a tolerance a byte can hold.
  bool sixteenAtOnce_ = __builtin_cpu_supports("ssse3") && HandWrittenLanes() && tol_ >= 0 && tol_ <= 255;
#endif
  int words_;
  std::vector<std::uint64_t> bits_;
};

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
        bandRows_((((std::max(height, 1) + kCell - 1) >> kShift) / kBands) + 1),
        bandOfRow_((std::max(height, 1) + kCell - 1) >> kShift) {
    for (std::size_t r = 0; r < bandOfRow_.size(); ++r) bandOfRow_[r] = static_cast<std::uint8_t>(r / bandRows_);
  }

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
      const DrawnPoint d = PointDrawnFrom(state, width_, height_);
      state = NextRandomState(NextRandomState(state));
      Position& p = at_[i];
      p = {d.x, d.y, state};
      differing_.Prefetch(p.x, p.y);
    }
    for (std::size_t word = first / 64; word < last / 64; ++word) {
      std::uint64_t bits = 0;
      for (int b = 0; b < 64; ++b) {
        const Position& p = at_[word * 64 + static_cast<std::size_t>(b)];
        bits |= static_cast<std::uint64_t>(differing_.At(p.x, p.y)) << b;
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
    // The positions in the square first, their bits of the map asked for, then looked at.
    inSquare_.clear();
    for (int r = y0 >> kShift; r <= y1 >> kShift; ++r) {
      for (int c = x0 >> kShift; c <= x1 >> kShift; ++c) {
        const std::size_t cell = static_cast<std::size_t>(r) * columns_ + static_cast<std::size_t>(c);
        const int cx = c << kShift, cy = r << kShift;
        for (std::uint32_t e = cellStart_[cell]; e < cellStart_[cell + 1]; ++e) {
          const InCell& p = inCells_[e];
          const int x = cx + p.dx, y = cy + p.dy;
          if (p.index < from || x < x0 || x > x1 || y < y0 || y > y1) continue;
          differing_.Prefetch(x, y);
          inSquare_.push_back({p.index, x, y});
        }
      }
    }
    for (const Found& p : inSquare_) {
      const std::uint64_t bit = std::uint64_t{1} << (p.index & 63);
      std::uint64_t& word = differs_[p.index >> 6];
      if (differing_.At(p.x, p.y) == ((word & bit) != 0)) continue;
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
  // Read from a table: a division twice a position was a good part of a chunk's drawing.
  int Band(int y) const { return bandOfRow_[static_cast<std::size_t>(y >> kShift)]; }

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
  std::vector<std::uint8_t> bandOfRow_;
  bool sorted_ = false;
  std::vector<Square> repaintLater_;
};

// Strokes are tried in batches: the position searches go ahead one after another on the
// painting as it stands, the scores are computed side by side, and the strokes are then
// taken in their order. A stroke whose square an earlier stroke of the batch painted is
// scored again, and where an earlier stroke changed what a search read, the batch ends
// there and that stroke starts the next one with the generator as it was.
class RandomStrokes {
 public:
  RandomStrokes(EffectContext& ctx, Bitmap& src, Bitmap& dst, int minSize, int maxSize, int count, int edge,
                int precision);
  void Run();

 private:
  struct Trial {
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
  // Marks of a batch's new brushes still to be made: a scaled cell of the sheet and its angle.
  // Their draws and the polls of their turns come in order on the calling thread; the marks are
  // made side by side before the batch's scores. A cancel in those polls leaves the marks
  // unused: the batch's strokes are not taken.
  struct BrushToMake {
    const Bitmap* cell;
    int angle;
    std::size_t mark;
  };
  // A position looked at a few draws ahead of a search.
  struct Candidate {
    int x, y;
    std::uint32_t seedAfter;
  };
  enum class Found { kYes, kNo, kStreamEnds };
  // How the take of a trial of a batch went on.
  enum class Take { kNext, kEnd, kCancel };
  using Outcome = MarkOutcome;

  // Contrast, sizes and budget, the paper and the outline.
  void PrepareCanvas();
  void PrepareFirstBrush();
  // The stroke loop on the held pool; false where it was cancelled.
  bool PaintStrokes();
  void StrokeLoop();
  void Finish();

  // Position searches.
  bool Differs(int x, int y) const { return differing_.At(x, y); }
  bool Search(int& x, int& y, bool keep);
  void FillStream(bool ranOut);
  bool OnStream();
  Found SearchStream(int& x, int& y, bool mayRefill);
  void NotePainted(int left, int top, int extent);

  // Scores and paint.
  Outcome Score(const Mark& mark, int x, int y) const { return scores_.Score(mark, x, y, firstLevel_); }
  void PrefetchPaint(const Mark& mark, int x, int y) const;
  void Paint(const Mark& mark, int x, int y, const Outcome& o);
  // Whether AfterStroke gives the windows a turn after stroke `stroke`.
  bool WindowsTurn(int stroke) const { return stroke % 2000 == 0 || (preview_ && stroke % 25000 == 0); }
  void AfterStroke();
  int NextJ(int current) const;

  // Brushes.
  void SettleBrushImage();
  void BrushShown();
  void CutCentre(Bitmap& square, const Bitmap& turned) const;
  void CopyCell(const Bitmap& cell, Bitmap& square) const;
  void KeepCurrentMark();
  void MakeBrush(const BrushToMake& b);
  void ChangeBrush(bool showNow);
  bool NextSize();

  // Batches.
  std::size_t BatchSize();
  bool DrawBatch();
  bool DrawTrial();
  bool RunBatch();
  void ScoreBatch();
  // The jobs of a batch of n trials that whichever threads come take first.
  void PlanFirstJobs(int n);
  // Whether the next stream is drawn among the scores of a batch of n trials, and where.
  void PlanNextStream(int n);
  void TakeFirstJobs();
  bool Made(std::uint32_t mark) {
    return std::atomic_ref<std::uint8_t>(markMade_[mark]).load(std::memory_order_acquire) != 0;
  }
  void ScoreItems(int begin, int end);
  void ScoreTrials(int begin, int end);
  bool TakeBatch();
  Take TakeTrial(std::size_t i);
  Take TakeStroke(std::size_t i);
  bool SearchStillHolds(const Trial& t) const;
  void SetBack(std::size_t i);
  void AskNextPainting(std::size_t after);
  void NoteBatch();
  bool LoneStroke();
  bool OverlapsPainted(int px, int py, int extent) const {
    return painted_.AnyMeets(px, py, px + extent - 1, py + extent - 1);
  }

  EffectContext& ctx_;
  Bitmap& src_;
  Bitmap& dst_;
  int minSize_, maxSize_, count_, edge_, precision_;
  // Below about half a megapixel one thread is as quick and spends less: nearly every batch of
  // trials ends early at a stroke that meets a later one. With batches kept to a share of the trials between
  // two such ends and the pool's idle threads asleep, eight threads against one on a loaded
  // machine took 0.97 of the wall time at 0.25 MP (1.5 times the processor time) and 0.64 at
  // 0.64 MP, the preview's 800 x 800 crop at 25 %.
  const CallingThreadAlone alone_;
  const int w_, h_;
  const int threads_;
  const bool preview_;

  bool firstLevel_ = false;
  int topSize_ = 0;
  std::int64_t budget_ = 0, quota_ = 0;
  int curSize_ = 0;
  int j_ = 1;
  std::int64_t fruitlessLimit_ = 0;
  // An empty picture has no position to paint at.
  bool painting_ = false;
  bool cancelled_ = false;

  Bitmap outline_;
  std::vector<const std::uint8_t*> srcRows_;
  std::vector<std::uint8_t*> dstRows_;
  std::ptrdiff_t stride_ = 0;  // dst has src's size and format, so its stride too

  Bitmap& brushImage_;
  const Bitmap& sheet_;
  Bitmap brush_, patch_;
  int half_ = 0;
  // The marks of the strokes of a batch, the current one last: a batch may change the brush.
  std::vector<std::unique_ptr<Mark>> marks_;
  // The sheet's cells scaled to the current size, kept while the size holds: most brush
  // changes then copy a small square instead of copying a cell and scaling it. brushCell_ is
  // what the working brush should hold (a cell of the sheet, or kCustomBrush), heldCell_ what
  // it holds; it is given the right one before the routine returns.
  static constexpr int kCustomBrush = -1;
  std::vector<Bitmap> scaledCells_;
  int scaledSize_ = 0;
  int brushCell_ = 0, heldCell_ = 0;
  std::vector<BrushToMake> brushesToMake_;
  // Whether each mark of the batch is made, one byte a mark (read and set as atomics).
  std::vector<std::uint8_t> markMade_;

  // The draws of a position search, kept so that a search made ahead of the strokes before it
  // can be checked against what those strokes painted.
  std::vector<TPoint> reads_;
  DifferingPixels differing_;
  HeldPool held_;
  // Past the first level the positions come from a stream drawn ahead (see PositionStream),
  // drawn again wherever the generator leaves it (a custom brush's one draw, a batch set back
  // past the start of the stream).
  const bool streaming_;
  // The stream in use, and the one after it, drawn ahead while a batch is scored once the
  // stream in use is half read (nextDrawn_), and kept true as strokes paint from then on.
  std::array<PositionStream, 2> streams_;
  PositionStream* current_;
  PositionStream* next_;
  bool nextDrawn_ = false;
  std::size_t streamUsed_ = 0;
  // Counts the streams taken up, so that a position in the stream names the stream too.
  std::uint32_t streamGeneration_ = 0;
  // The positions before takeFrom_ were read by strokes already taken; those from it up to
  // watchEnd_ by strokes of the batch still to be taken, and firstChanged_ is the first of these
  // whose answer a stroke painted since changed.
  std::size_t takeFrom_ = 0, watchEnd_ = 0, firstChanged_ = PositionStream::kNone;

  const MarkScores scores_;
  // Small marks are quick to score: more of them in a batch keep the threads busy for longer
  // than it takes to hand the batch out. But the trials scored after the one a batch ends at are
  // lost, so a batch is kept to a part of the trials seen lately between two such ends; those
  // come about as often per square pixel tried at every size.
  BatchLength batchLength_{kBatchShareOfEnds};
  std::vector<Trial> batch_;
  DrawnSeeds seeds_;
  std::vector<Placed> placed_;
  // The trials' outcomes, apart from the trials: the scores write them on other cores, and
  // the take reads them back, so they are kept to as few lines as can be.
  std::vector<Outcome> outcomes_;
  // The squares the strokes of the batch painted.
  BatchRects painted_;
  std::size_t scoredSincePoll_ = 0;

  // The batch in hand.
  std::size_t batchLimit_ = 0;
  bool fromStream_ = false;
  // Trials scored (only the last can have found nothing, and it is not), the jobs taken first
  // by whichever threads come (new brushes, bands of the next stream's sort, a look again at
  // it), and the next stream's chunks among the scores, one the last item of each period_.
  int toScore_ = 0, brushes_ = 0, bandsToSort_ = 0, firstJobs_ = 0, chunks_ = 0, period_ = 0;
  std::atomic<int> nextFirstJob_{0};
  std::size_t readsBegin_ = 0;
  // The next stroke of the batch that paints, as it was scored, is asked for ahead.
  std::size_t nextPainting_ = 0;
  std::size_t cutAt_ = 0;
};

RandomStrokes::RandomStrokes(EffectContext& ctx, Bitmap& src, Bitmap& dst, int minSize, int maxSize, int count,
                             int edge, int precision)
    : ctx_(ctx),
      src_(src),
      dst_(dst),
      minSize_(minSize),
      maxSize_(maxSize),
      count_(count),
      edge_(edge),
      precision_(precision),
      alone_(WorkAlone(src.Width(), src.Height(), kStrokeRoundsSideBySide)),
      w_(src.Width()),
      h_(src.Height()),
      threads_(ThreadCount()),
      preview_(ctx.PreviewMode()),
      brushImage_(ctx.Form1.BrushImage()),
      sheet_(ctx.Picture(RepositoryPicture::Form1ImageList2)),
      scaledCells_(38),
      markMade_(1, 1),
      differing_(srcRows_, dstRows_, w_, h_, (255 - precision) / 10),
      streaming_(threads_ > 1),
      streams_{PositionStream(differing_, w_, h_), PositionStream(differing_, w_, h_)},
      current_(&streams_[0]),
      next_(&streams_[1]),
      scores_(srcRows_, dstRows_, w_, h_, precision),
      painted_(threads_ > 1 ? w_ : 0, threads_ > 1 ? h_ : 0) {}

void RandomStrokes::Run() {
  PrepareCanvas();
  PrepareFirstBrush();
  StartPreviewProgress(ctx_);
  fruitlessLimit_ = std::max(kMinFruitlessDraws, static_cast<std::int64_t>(w_) * h_ * 4);
  painting_ = w_ > 0 && h_ > 0;
  differing_.MarkAll();
  const bool finished = PaintStrokes();
  SettleBrushImage();
  if (!finished) {
    ReportProgress(ctx_, 101, 100, 1, 1);
    return;
  }
  Finish();
}

void RandomStrokes::PrepareCanvas() {
  ReportProgress(ctx_, 0, 10, 1, 2);
  EnhanceContrast(ctx_, src_, 10);
  firstLevel_ = ctx_.Form4.Effect() == TEffectKind::Painting7;
  RandSeed = 1969;

  topSize_ = ctx_.Form4.CheckBox6() ? maxSize_ * 194 / 100 + 5 : maxSize_ + 6;
  if (minSize_ >= maxSize_) minSize_ = maxSize_;
  const int spread = (maxSize_ - minSize_) / 100;
  budget_ = static_cast<std::int64_t>(w_ * h_ / 2) * count_ / (spread + 1) * 4;
  budget_ = std::min(budget_, kMaxBudget);
  if (ctx_.Form4.Label7Caption() == "MAX") budget_ *= 3;
  curSize_ = topSize_;
  quota_ = curSize_ > 0 ? budget_ / (static_cast<std::int64_t>(curSize_) * curSize_) : 0;

  src_.SetPixelFormat(PixelFormat::pf24bit);
  dst_.SetPixelFormat(PixelFormat::pf24bit);
  dst_.SetSize(w_, h_);
  dst_.canvas().Pen.Color = clWhite;
  dst_.canvas().Brush.Color =
      ctx_.Form4.Effect() == TEffectKind::Painting7 ? kPainting7Paper : ctx_.Form4.FrameFillColor;
  dst_.canvas().Brush.Style = BrushStyle::bsSolid;
  dst_.canvas().FillRect({0, 0, w_, h_});

  outline_ = Bitmap(w_, h_);
  if (!ctx_.Form1.QuietRun) DrawSobelHatching(ctx_, src_, outline_, 4, 180, 20);

  PreferLargePages(src_);
  PreferLargePages(dst_);
  srcRows_.resize(h_);
  dstRows_.resize(h_);
  for (int y = 0; y < h_; ++y) {
    srcRows_[y] = src_.ScanLine(y);
    dstRows_[y] = dst_.ScanLine(y);
  }
  stride_ = src_.Stride();
}

void RandomStrokes::PrepareFirstBrush() {
  brush_ = Bitmap(std::max(topSize_, 1), std::max(topSize_, 1));
  brushImage_.SetPixelFormat(PixelFormat::pf24bit);
  // The cell goes into a working brush of its own size, as every later brush does, so the
  // first strokes never depend on a custom brush left there by an earlier run.
  brushImage_.SetSize(250, 250);
  CopyImageListCell(sheet_, brushImage_, 250, 250, 0, 0);
  brush_.canvas().StretchDraw({0, 0, brush_.Width(), brush_.Height()}, brushImage_);
  half_ = brush_.Width() / 2;
  patch_ = Bitmap(brush_.Width(), brush_.Height());
  marks_.push_back(std::make_unique<Mark>(CollectMark(brush_, stride_)));
}

void RandomStrokes::Finish() {
  ReportProgress(ctx_, topSize_, topSize_, 2, 2);
  // Darken along the picture's edges (the hatching) and where the painting still differs.
  DarkenAlongOutline(dst_, src_, outline_, edge_);
  ctx_.Form1.Running = false;
}

bool RandomStrokes::PaintStrokes() {
  // The pool's threads are held for the whole of the strokes: a batch's scores start at once,
  // where waking the threads for each batch took longer than most batches' own part.
  held_.Run([this] { StrokeLoop(); });
  return !cancelled_;
}

void RandomStrokes::StrokeLoop() {
  while (painting_ && curSize_ >= minSize_ + 5) {
    if (DrawBatch()) {
      if (!RunBatch()) return;
      continue;
    }
    // The stroke that changes the size or the brush, alone.
    if (!LoneStroke()) return;
  }
}

// The draws do not depend on what the search finds, so the positions a few draws ahead are
// made on a copy of the generator and their bytes asked for before they are looked at.
bool RandomStrokes::Search(int& x, int& y, bool keep) {
  std::array<Candidate, kSearchAhead> ahead;
  std::uint32_t seed = RandSeed;
  auto draw = [&](Candidate& c) {
    c.x = RandomFrom(seed, w_);
    c.y = RandomFrom(seed, h_);
    c.seedAfter = seed;
    differing_.Prefetch(c.x, c.y);
  };
  for (Candidate& c : ahead) draw(c);
  for (std::int64_t draws = 0; draws < fruitlessLimit_; ++draws) {
    Candidate& c = ahead[static_cast<std::size_t>(draws % kSearchAhead)];
    x = c.x;
    y = c.y;
    RandSeed = c.seedAfter;
    if (keep) reads_.push_back({x, y});
    if (Differs(x, y)) return true;
    draw(c);
  }
  return false;
}

void RandomStrokes::FillStream(bool ranOut) {
  if (ranOut && nextDrawn_ && next_->Start() == RandSeed) {
    next_->FinishSort(held_);
    std::swap(current_, next_);
  } else
    current_->Draw(RandSeed, ranOut, held_);
  nextDrawn_ = false;
  streamUsed_ = 0;
  ++streamGeneration_;
}

// Whether the stream goes on where the generator stands; a new brush's two draws are
// stepped over.
bool RandomStrokes::OnStream() {
  const PositionStream& stream = *current_;
  if (!stream.Live()) return false;
  if ((streamUsed_ == 0 ? stream.Start() : stream[streamUsed_ - 1].seedAfter) == RandSeed) return true;
  if (streamUsed_ < stream.Size() && stream[streamUsed_].seedAfter == RandSeed) {
    ++streamUsed_;
    return true;
  }
  return false;
}

// A search along the stream. One that may not draw a new stream (a search of a batch after
// its first) stops where the stream runs out or is left: its batch ends before it, so the
// searches of a batch after its first read one stream only.
RandomStrokes::Found RandomStrokes::SearchStream(int& x, int& y, bool mayRefill) {
  if (!OnStream()) {
    if (!mayRefill) return Found::kStreamEnds;
    FillStream(false);
  }
  std::int64_t drawsLeft = fruitlessLimit_;
  for (;;) {
    if (streamUsed_ == current_->Size()) {
      if (!mayRefill) return Found::kStreamEnds;
      RandSeed = (*current_)[current_->Size() - 1].seedAfter;
      FillStream(true);
    }
    const PositionStream& stream = *current_;
    const std::size_t hit = stream.NextDiffering(streamUsed_);
    const std::size_t end = hit < stream.Size() ? hit + 1 : stream.Size();
    const auto draws = static_cast<std::int64_t>(end - streamUsed_);
    if (draws >= drawsLeft || hit < stream.Size()) {
      const std::size_t last = draws >= drawsLeft ? streamUsed_ + static_cast<std::size_t>(drawsLeft) - 1 : hit;
      const PositionStream::Position& p = stream[last];
      x = p.x;
      y = p.y;
      RandSeed = p.seedAfter;
      streamUsed_ = last + 1;
      return last == hit ? Found::kYes : Found::kNo;
    }
    drawsLeft -= draws;
    streamUsed_ = end;
  }
}

void RandomStrokes::NotePainted(int left, int top, int extent) {
  const int right = left + extent - 1, bottom = top + extent - 1;
  firstChanged_ = std::min(firstChanged_, current_->Repainted(left, top, right, bottom, takeFrom_, watchEnd_));
  if (nextDrawn_) next_->RepaintLater(left, top, right, bottom);
}

// The bytes a stroke that paints will change, and the bits of the map they move, asked for
// while the strokes before it are taken: the scores read them on other cores.
void RandomStrokes::PrefetchPaint(const Mark& mark, int x, int y) const {
  const std::uint8_t* srcCentre = srcRows_[y] + x * 3;
  const std::uint8_t* dstCentre = dstRows_[y] + x * 3;
  for (const MarkRun& r : mark.runs) {
    if (!r.paint) continue;
    const Clipped c = ClipRun(r, x, y, mark.half, 0, w_ - 1, h_ - 1);
    if (c.length == 0) continue;
    const std::ptrdiff_t at = r.offset + c.skip * 3;
    // The scores read these lines on other cores.
    PrefetchSpanToOwn(dstCentre + at, c.length * 3);
    PrefetchSpan(srcCentre + at, c.length * 3);
    differing_.Prefetch(x + r.bx - mark.half + c.skip, y + r.by - mark.half);
  }
}

void RandomStrokes::Paint(const Mark& mark, int x, int y, const Outcome& o) {
  PaintMark(mark, dstRows_, w_, h_, x, y, o);
  for (const MarkRun& r : mark.runs) {
    if (!r.paint) continue;
    const Clipped c = ClipRun(r, x, y, mark.half, 0, w_ - 1, h_ - 1);
    if (c.length == 0) continue;
    const int sx = x + r.bx - mark.half + c.skip;
    differing_.Update(y + r.by - mark.half, sx, sx + c.length - 1);
  }
}

// What every stroke ends with, painted or not.
void RandomStrokes::AfterStroke() {
  if (!WindowsTurn(j_)) return;
  if (j_ % 2000 == 0) {
    ctx_.ProcessMessages();
    if (j_ % 20000 == 0 && &dst_ == &ctx_.Form1.Image2() && !ctx_.Form1.RetouchMode) ctx_.Form1.RefreshImage2();
  }
  if (preview_ && j_ % 25000 == 0 && ctx_.Form4.PreviewPaintDue()) {
    ShowInPreview(ctx_, dst_);
    DrawPreviewProgress(ctx_, 200 - (curSize_ - minSize_));
  }
}

int RandomStrokes::NextJ(int current) const {
  if (!firstLevel_) return current + 1;
  return Random(100) <= 15 ? current + 1 : current;
}

void RandomStrokes::SettleBrushImage() {
  if (brushCell_ == heldCell_) return;
  if (brushCell_ == kCustomBrush) {
    brushImage_.Assign(ctx_.Picture(RepositoryPicture::CustomBrush));
  } else {
    brushImage_.SetPixelFormat(PixelFormat::pf24bit);
    brushImage_.SetSize(250, 250);
    CopyImageListCell(sheet_, brushImage_, 250, 250, brushCell_ % 5, brushCell_ / 5);
  }
  heldCell_ = brushCell_;
}

// What a new brush shows: the windows' turn and the progress.
void RandomStrokes::BrushShown() {
  ctx_.ProcessMessages();
  if (!preview_ && !ctx_.Form1.QuietRun) ReportProgress(ctx_, topSize_ - curSize_, topSize_ - minSize_, 2, 2);
}

// A brush picture of the current size becomes the centre of its turned copy.
void RandomStrokes::CutCentre(Bitmap& square, const Bitmap& turned) const {
  const int ox = (turned.Width() - curSize_) / 2, oy = (turned.Height() - curSize_) / 2;
  square.canvas().CopyRect({0, 0, curSize_, curSize_}, turned, {ox, oy, ox + curSize_, oy + curSize_});
}

// A scaled cell of the sheet copied into a brush picture of the current size.
void RandomStrokes::CopyCell(const Bitmap& cell, Bitmap& square) const {
  for (int by = 0; by < curSize_; ++by) std::copy_n(cell.ScanLine(by), curSize_ * 3, square.ScanLine(by));
}

// Between batches every mark is made; all but the current one are dropped.
void RandomStrokes::KeepCurrentMark() {
  if (marks_.size() > 1) marks_.erase(marks_.begin(), marks_.end() - 1);
  markMade_.assign(1, 1);
  brushesToMake_.clear();
}

void RandomStrokes::MakeBrush(const BrushToMake& b) {
  Bitmap square = Bitmap::ForOverwrite(curSize_, curSize_), turned = Bitmap::ForOverwrite(curSize_, curSize_);
  CopyCell(*b.cell, square);
  RotateKeepingSizeQuiet(square, turned, b.angle);
  CutCentre(square, turned);
  *marks_[b.mark] = CollectMark(square, stride_);
}

// A new brush: a cell of the sheet drawn at random (or the custom brush), scaled to the
// current size and turned by a random angle; its mark becomes the current one. A brush made
// ahead of its stroke's turn shows itself at that turn, and a sheet's cell is then turned
// with the batch's other new brushes.
void RandomStrokes::ChangeBrush(bool showNow) {
  firstLevel_ = false;
  const Bitmap* cell = nullptr;
  if (ctx_.Form4.CheckBox5()) {
    brushCell_ = heldCell_ = kCustomBrush;
    brushImage_.Assign(ctx_.Picture(RepositoryPicture::CustomBrush));
    // An empty custom brush has no ink at all.
    if (brushImage_.Empty())
      brush_.Fill(clWhite);
    else
      ResizeBilinear(brushImage_, brush_);
  } else {
    const int t = Random(38);
    if (scaledSize_ != curSize_) {
      for (Bitmap& c : scaledCells_) c = Bitmap();
      scaledSize_ = curSize_;
    }
    Bitmap& scaled = scaledCells_[static_cast<std::size_t>(t)];
    if (scaled.Empty()) {
      brushImage_.SetPixelFormat(PixelFormat::pf24bit);
      brushImage_.SetSize(250, 250);
      CopyImageListCell(sheet_, brushImage_, 250, 250, t % 5, t / 5);
      heldCell_ = t;
      scaled = Bitmap(curSize_, curSize_);
      ResizeBilinear(brushImage_, scaled);
    }
    brushCell_ = t;
    cell = &scaled;
  }
  const int angle = Random(360);
  if (cell != nullptr && !showNow) {
    RotateKeepingSizePolls(ctx_, curSize_, curSize_, angle);
    marks_.push_back(std::make_unique<Mark>());
    markMade_.push_back(0);
    brushesToMake_.push_back({cell, angle, marks_.size() - 1});
    return;
  }
  if (cell != nullptr) CopyCell(*cell, brush_);
  RotateKeepingSize(ctx_, brush_, patch_, angle);
  CutCentre(brush_, patch_);
  patch_.SetSize(curSize_, curSize_);
  marks_.push_back(std::make_unique<Mark>(CollectMark(brush_, stride_)));
  markMade_.push_back(1);
  if (showNow) BrushShown();
}

// The next size down, false where none is left.
bool RandomStrokes::NextSize() {
  firstLevel_ = false;
  curSize_ = curSize_ * 90 / 100;
  if (curSize_ < 1) return false;
  quota_ = budget_ / (static_cast<std::int64_t>(curSize_) * curSize_);
  brush_.SetSize(curSize_, curSize_);
  patch_.SetSize(curSize_, curSize_);
  half_ = curSize_ / 2;
  j_ = 0;
  return true;
}

std::size_t RandomStrokes::BatchSize() {
  if (threads_ <= 1) return std::size_t{1};
  const std::size_t perBatch = (std::size_t{1} << 20) / std::max<std::size_t>(marks_.back()->pixels, 1);
  return batchLength_.Next(static_cast<double>(curSize_) * curSize_, static_cast<std::size_t>(threads_) * 8,
                           std::min<std::size_t>(perBatch, 16384));
}

// The batch's searches, in order; false where it has no trial (a change of size or brush comes
// next, or the picture has nothing left to paint at).
bool RandomStrokes::DrawBatch() {
  batch_.clear();
  placed_.clear();
  reads_.clear();
  batchLimit_ = BatchSize();
  fromStream_ = streaming_ && !firstLevel_;
  // The batch starts with the current mark alone.
  KeepCurrentMark();
  seeds_.Begin();
  while (batch_.size() < batchLimit_ && DrawTrial()) {
  }
  return !batch_.empty();
}

// Draws the batch's next trial; false where the batch ends there.
bool RandomStrokes::DrawTrial() {
  // Made in place: a trial built aside and copied in was read back in wide pieces over
  // its narrow fields, which waited for the stores before it.
  Trial& t = batch_.emplace_back(Trial{.markBefore = static_cast<std::uint32_t>(marks_.size() - 1),
                                       .brushBefore = brushCell_,
                                       .streamBefore = static_cast<std::uint32_t>(streamUsed_),
                                       .generationBefore = streamGeneration_,
                                       .lastRead = 0,
                                       .jBefore = j_,
                                       .j = j_,
                                       .found = false,
                                       .newBrush = false,
                                       .readsEnd = 0});
  Placed at{0, 0, 0};
  t.j = NextJ(j_);
  // A change of size, and a change of brush while the first level's draws come between
  // the positions, are done by the stroke alone. Past the first level a new brush is made
  // here, ahead of the strokes before it: what it draws does not depend on them, it shows
  // itself at its stroke's turn, and it is made again should the batch end before it.
  const bool newBrush = t.j % 500 == 0;
  if (t.j >= quota_ || (newBrush && (!fromStream_ || ctx_.CancelRequested()))) {
    batch_.pop_back();
    seeds_.CutBefore(batch_.size());
    return false;
  }
  if (fromStream_) {
    // Only the batch's first trial (so far its only one) may draw a new stream.
    const Found found = SearchStream(at.x, at.y, batch_.size() == 1);
    if (found == Found::kStreamEnds) {
      streamUsed_ = t.streamBefore;
      batch_.pop_back();
      seeds_.CutBefore(batch_.size());
      return false;
    }
    t.found = found == Found::kYes;
    t.lastRead = static_cast<std::uint32_t>(streamUsed_ - 1);
  } else {
    t.found = Search(at.x, at.y, true);
  }
  t.readsEnd = reads_.size();
  j_ = t.j;
  t.newBrush = newBrush && t.found;
  if (t.newBrush) ChangeBrush(false);
  at.mark = static_cast<std::uint32_t>(marks_.size() - 1);
  placed_.push_back(at);
  seeds_.Drawn();
  return t.found;
}

// Scores the batch side by side, then takes it in order; false where it was cancelled.
bool RandomStrokes::RunBatch() {
  ScoreBatch();
  if (!TakeBatch()) return false;
  NoteBatch();
  return true;
}

void RandomStrokes::ScoreBatch() {
  outcomes_.resize(batch_.size());
  const int n = static_cast<int>(batch_.size());
  // Only the batch's last trial can have found nothing; it is not scored.
  toScore_ = n - (batch_.back().found ? 0 : 1);
  PlanFirstJobs(n);
  PlanNextStream(n);
  held_.For(n + chunks_, 1, [this](int begin, int end) { ScoreItems(begin, end); });
  if (chunks_ > 0) {
    next_->BeginSort();
    nextDrawn_ = true;
  }
  if (bandsToSort_ > 0) next_->EndSort();
}

void RandomStrokes::PlanFirstJobs(int n) {
  // The batch's new brushes are made first, and the bands of the next stream sorted, by
  // whichever threads come; a trial with a mark not made yet waits for it.
  brushes_ = static_cast<int>(brushesToMake_.size());
  // Once drawn, the next stream is sorted among the scores of the next batch as large, and
  // looked at again where the strokes painted since among the scores of each batch after.
  bandsToSort_ = nextDrawn_ && !next_->Sorted() && n >= kBatchForNextStream ? PositionStream::kBands : 0;
  const int lookAgain = nextDrawn_ && next_->LooksAgain() ? 1 : 0;
  firstJobs_ = brushes_ + bandsToSort_ + lookAgain;
  nextFirstJob_.store(0, std::memory_order_relaxed);
}

void RandomStrokes::PlanNextStream(int n) {
  // Once the stream in use is half read, the next one is drawn among the scores: its chunks
  // are spread over the batch's items, one the last item of each `period`, the trials taking
  // the others in their order.
  chunks_ = 0;
  if (fromStream_ && !nextDrawn_ && current_->Live() && streamUsed_ * 2 >= current_->Size() &&
      n >= kBatchForNextStream) {
    next_->Begin((*current_)[current_->Size() - 1].seedAfter, current_->LengthAfter());
    chunks_ = next_->Chunks();
  }
  period_ = chunks_ > 0 ? std::max(2, (n + chunks_) / chunks_) : 0;
}

void RandomStrokes::TakeFirstJobs() {
  for (int k; (k = nextFirstJob_.fetch_add(1, std::memory_order_relaxed)) < firstJobs_;) {
    if (k >= brushes_ + bandsToSort_) {
      next_->LookAgain();
      continue;
    }
    if (k >= brushes_) {
      next_->SortBand(k - brushes_);
      continue;
    }
    const BrushToMake& b = brushesToMake_[static_cast<std::size_t>(k)];
    MakeBrush(b);
    std::atomic_ref<std::uint8_t>(markMade_[b.mark]).store(1, std::memory_order_release);
  }
}

// Items begin..end of the batch's side-by-side part: the trials' scores with the next stream's
// chunks among them.
void RandomStrokes::ScoreItems(int begin, int end) {
  TakeFirstJobs();
  for (int i = begin; i < end;) {
    if (i >= chunks_ * period_) {
      ScoreTrials(i - chunks_, end - chunks_);
      break;
    }
    const int chunkItem = (i / period_) * period_ + period_ - 1;
    if (i == chunkItem) {
      next_->DrawChunk(i / period_);
      ++i;
      continue;
    }
    const int runEnd = std::min(end, chunkItem);
    ScoreTrials(i - i / period_, runEnd - i / period_);
    i = runEnd;
  }
}

void RandomStrokes::ScoreTrials(int begin, int end) {
  end = std::min(end, toScore_);
  if (begin >= end) return;
  for (int i = begin; i < end; ++i) {
    const Placed& at = placed_[i];
    while (!Made(at.mark)) std::this_thread::yield();
    if (i == begin) scores_.PrefetchStart(*marks_[at.mark], at.x, at.y);
    if (i + 1 < end && Made(placed_[i + 1].mark))
      scores_.PrefetchStart(*marks_[placed_[i + 1].mark], placed_[i + 1].x, placed_[i + 1].y);
    outcomes_[i] = Score(*marks_[at.mark], at.x, at.y);
  }
}

// Takes the batch's trials in order; false where it was cancelled.
bool RandomStrokes::TakeBatch() {
  painted_.NextBatch();
  readsBegin_ = 0;
  nextPainting_ = 0;
  AskNextPainting(0);
  watchEnd_ = fromStream_ ? streamUsed_ : 0;
  firstChanged_ = PositionStream::kNone;
  cutAt_ = batch_.size();
  for (std::size_t i = 0; i < batch_.size(); ++i) {
    const Take take = TakeTrial(i);
    if (take == Take::kCancel) return false;
    if (take == Take::kEnd) break;
  }
  return true;
}

RandomStrokes::Take RandomStrokes::TakeTrial(std::size_t i) {
  Trial& t = batch_[i];
  if (!painted_.Empty() && !SearchStillHolds(t)) {
    SetBack(i);
    cutAt_ = i;
    return Take::kEnd;
  }
  readsBegin_ = t.readsEnd;
  if (fromStream_) takeFrom_ = t.lastRead + 1;
  j_ = t.j;
  if (ctx_.CancelRequested()) {
    cancelled_ = true;
    return Take::kCancel;
  }
  if (!t.found) {
    painting_ = false;
    return Take::kEnd;
  }
  return TakeStroke(i);
}

// Trial i's stroke, its search still as it was: painted where its score says so, then the
// windows' turn.
RandomStrokes::Take RandomStrokes::TakeStroke(std::size_t i) {
  const Trial& t = batch_[i];
  // The windows' turns come with the generator where the stroke leaves it. Should they
  // move it, or tick the custom brush, the strokes after this one are made again.
  const std::uint32_t seedAfter = seeds_.After(i);
  const bool turn = t.newBrush || WindowsTurn(j_);
  const bool customBrush = turn && ctx_.Form4.CheckBox5();
  RandSeed = seedAfter;
  if (t.newBrush) BrushShown();
  const Placed& at = placed_[i];
  const int left = at.x - half_, top = at.y - half_;
  const Mark& mark = *marks_[at.mark];
  Outcome& outcome = outcomes_[i];
  if (OverlapsPainted(left, top, curSize_)) {
    outcome = Score(mark, at.x, at.y);
    ++ThisThreadsTrials().scoredAgain;
  }
  if (outcome.paint) {
    if (i >= nextPainting_) AskNextPainting(i + 1);
    Paint(mark, at.x, at.y, outcome);
    NotePainted(left, top, curSize_);
    if (batchLimit_ > 1) painted_.Add(left, top, left + curSize_ - 1, top + curSize_ - 1);
  }
  AfterStroke();
  if (turn && (RandSeed != seedAfter || ctx_.Form4.CheckBox5() != customBrush)) {
    if (i + 1 < batch_.size()) {
      const std::uint32_t moved = RandSeed;
      SetBack(i + 1);
      cutAt_ = i + 1;
      RandSeed = moved;
    }
    return Take::kEnd;
  }
  RandSeed = seeds_.After(batch_.size() - 1);
  return Take::kNext;
}

// Whether what trial t's search read is as the strokes of the batch taken before it left it.
bool RandomStrokes::SearchStillHolds(const Trial& t) const {
  if (fromStream_) return firstChanged_ == PositionStream::kNone || firstChanged_ > t.lastRead;
  for (std::size_t r = readsBegin_; r < t.readsEnd; ++r) {
    const bool last = r + 1 == t.readsEnd;
    if (OverlapsPainted(reads_[r].x, reads_[r].y, 1) && Differs(reads_[r].x, reads_[r].y) != (last && t.found))
      return false;
  }
  return true;
}

// Where the batch ends before trial i: it is made again from the state it began with.
void RandomStrokes::SetBack(std::size_t i) {
  const Trial& t = batch_[i];
  seeds_.CutBefore(i);
  j_ = t.jBefore;
  if (streamGeneration_ == t.generationBefore)
    streamUsed_ = t.streamBefore;
  else
    current_->Drop();
  marks_.resize(t.markBefore + 1);
  markMade_.resize(marks_.size());
  brushCell_ = t.brushBefore;
}

void RandomStrokes::AskNextPainting(std::size_t after) {
  nextPainting_ = std::max(nextPainting_, after);
  while (nextPainting_ < batch_.size() && !(batch_[nextPainting_].found && outcomes_[nextPainting_].paint))
    ++nextPainting_;
  if (nextPainting_ < batch_.size()) {
    const Placed& n = placed_[nextPainting_];
    PrefetchPaint(*marks_[n.mark], n.x, n.y);
  }
}

// The strokes' own polls come every 2000 strokes, which at the largest sizes is most of a
// second: the windows are also polled after each batch once enough mark pixels were
// scored since the last poll.
void RandomStrokes::NoteBatch() {
  batchLength_.Note(cutAt_, static_cast<double>(curSize_) * curSize_, cutAt_ < batch_.size());
  if (batch_.size() > 1)
    ThisThreadsTrials().Batch(static_cast<std::int64_t>(batch_.size()), static_cast<std::int64_t>(cutAt_));
  scoredSincePoll_ += batch_.size() * marks_.back()->pixels;
  if (scoredSincePoll_ >= kPixelsBetweenPolls) {
    scoredSincePoll_ = 0;
    ctx_.ProcessMessages();
  }
}

// The stroke that changes the size or the brush; false where the strokes end.
bool RandomStrokes::LoneStroke() {
  j_ = NextJ(j_);
  if (ctx_.CancelRequested()) {
    cancelled_ = true;
    return false;
  }
  int x = 0, y = 0;
  if (!(streaming_ && !firstLevel_ ? SearchStream(x, y, true) == Found::kYes : Search(x, y, false))) return false;
  takeFrom_ = watchEnd_ = streamUsed_;
  if (j_ >= quota_ && !NextSize()) return false;
  if (j_ % 500 == 0) {
    KeepCurrentMark();
    ChangeBrush(true);
  }
  const Outcome o = Score(*marks_.back(), x, y);
  if (o.paint) {
    Paint(*marks_.back(), x, y, o);
    NotePainted(x - half_, y - half_, curSize_);
  }
  AfterStroke();
  return true;
}

}  // namespace

void RandomBrushStrokes(EffectContext& ctx, Bitmap& src, Bitmap& dst, int minSize, int maxSize, int count, int edge,
                        int precision) {
  if (ctx.PreviewMode() && ctx.Form1.QuietRun) return;
  RandomStrokes(ctx, src, dst, minSize, maxSize, count, edge, precision).Run();
}

}  // namespace limnara
