#include "effects/oil_pastel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/geometry.h"
#include "effects/sobel_sketches.h"
#include "effects/tone.h"
#include "gfx/batch_length.h"
#include "gfx/batch_scheme.h"
#include "gfx/byte_sums.h"
#include "gfx/numeric.h"
#include "gfx/prefetch.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"
#include "gfx/trial_tally.h"
#include "gfx/wide_lanes.h"

namespace limnara {

namespace {

constexpr TColor kCreamPaper = 0xF0FFFF;  // red 255, green 255, blue 240
// A stamp pixel belongs to the pastel when its red level is below this.
constexpr int kStrokeLevel = 250;
constexpr std::int64_t kBudgetCap = 5'000'000'000LL;
// The point search gives up after this many rejected points in a row, at least
// kFruitlessDrawsMinimum: far more than any picture with a point left to stamp needs.
constexpr std::int64_t kFruitlessDrawsPerPixel = 16;
constexpr std::int64_t kFruitlessDrawsMinimum = 1 << 20;
// The stale cells' differ bits are looked at again once the searches have looked at a point
// there for every this many pixels they cover: a point looked at in the picture waits for
// memory about as long as this many bits take to look at on the threads side by side.
constexpr std::int64_t kStaleReadsPerLook = 512;
// A batch takes no attempt whose search needs more points than this: what such a search read
// would be kept for checking, and a long search is left to start the next batch unchecked.
constexpr std::size_t kCheckedSearchPoints = 4096;
constexpr int kPointsAhead = 16;
// A score waits for memory at its first read of each row: a thread fetches the squares of its
// attempts this many ahead of the one it scores.
constexpr int kSquaresAhead = 3;
constexpr int kRowBytesAsked = 192;
// Waiting stamps are drawn side by side in ranges of about this many stamp pixels at least.
constexpr std::size_t kDrawnPerRange = 512;
constexpr int kDrawnAhead = 4;
// The share of the attempts taken lately between two early ends of a batch that a batch holds
// (`BatchLength`).
constexpr double kBatchShareOfEnds = 0.25;

// The source and the drawing lie side by side in one picture of twice the width, pixel by pixel
// (the source's first): a stamp reads both under each of its rows, which then share their
// cache lines.
constexpr int kPairStep = 6;
constexpr int kDrawing = 3;

// Pixel memory for the pair picture, which may be wider than a picture is allowed to be. Every
// byte is written before it is read.
class PairStore {
 public:
  PairStore() = default;
  PairStore(const PairStore&) = delete;
  PairStore& operator=(const PairStore&) = delete;
  ~PairStore() { Free(); }
  std::uint8_t* Allocate(std::size_t bytes) {
    Free();
    bytes_ = std::max<std::size_t>(bytes, 1);
    data_ = static_cast<std::uint8_t*>(AllocatePixelMemory(bytes_));
    return data_;
  }
  void Free() {
    if (data_) FreePixelMemory(data_, bytes_);
    data_ = nullptr;
  }
  std::uint8_t* Data() const { return data_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t bytes_ = 0;
};

std::vector<std::uint8_t*> RowsOf(Bitmap& bmp) {
  std::vector<std::uint8_t*> rows(bmp.Height());
  for (int y = 0; y < bmp.Height(); ++y) rows[y] = bmp.ScanLine(y);
  return rows;
}

void Make24Bit(Bitmap& bmp) {
  if (bmp.Format() != PixelFormat::pf24bit) bmp.SetPixelFormat(PixelFormat::pf24bit);
}

// The pixels of the current stamp that carry pastel, with their level a (darker = more
// colour), in row order, and where each lies in the source and in the patch relative to the
// stamp's top left corner.
struct StampPixel {
  int c, r, a;
  std::ptrdiff_t pictureOffset;  // of its source pixel in the pair picture
  std::ptrdiff_t windowOffset;   // the same for the pixel whose drawing its patch pixel is copied from
  std::ptrdiff_t patchOffset;
  bool blended;  // inside the patch's outermost ring
  bool before;   // within the 2 hw x 2 hh window of the error before the stamp
};

// Whether stamp pixel (c, r) of a w x h stamp lies inside the patch's outermost ring, where the
// pastel is blended.
inline bool InsideRing(int c, int r, int w, int h) { return c > 0 && c < w - 1 && r > 0 && r < h - 1; }

// What the score of a stamp inside the picture, and its drawing in place, read of a stamp pixel,
// packed: a large stamp's pixels are read from memory at every attempt.
struct ScoredPixel {
  std::int32_t pictureOffset, windowOffset;
  std::uint8_t a;
  bool blended, before;
};

// A row of a stamp's pixels as one stretch of pair bytes, from its first stamp pixel to its
// last, rounded up to whole pieces: a score then reads a row in a few wide vector steps where
// its pixels took a step each. On an odd side a row's pixel in column 0 is weighed against the
// same window pixel as column 1, so the stretch starts after it and that pixel is scored alone.
struct StampRow {
  std::int32_t pictureOffset;  // of the stretch's first byte, from the stamp's corner
  std::int32_t windowOffset;   // of the drawing byte its first byte is weighed against
  std::int32_t at;             // of its first byte in the stamp's stretch bytes
  std::int32_t pieces;
};
constexpr int kPiece = 16;

// The stamp's stretches of pair bytes, byte for byte: `blue`, `green` and `red` are all ones on
// that source channel of a stamp pixel, `inStamp` on all three, `before` on those of the pixels
// whose error before the stamp counts; the drawing's byte under each is weighed by `weight`
// and the mean colour by `rest`: the level and its complement inside the ring, 256 and 0 on
// it, 0 and 0 off the stamp and on the drawing's own bytes.
struct StampRows {
  std::vector<StampRow> rows;
  std::vector<std::uint8_t> blue, green, red, inStamp, before;
  std::vector<std::uint16_t> weight, rest;
  std::vector<ScoredPixel> alone;  // column 0 of an odd side
  int longest = 0;                 // bytes of the longest stretch
};

// The mean colour repeated over a stretch, one value a byte: a byte's colour weighs only on a
// source channel, whose channel its place gives.
const std::uint16_t* MeanOverStretch(const int mean[3], int bytes) {
  thread_local std::vector<std::uint16_t> row;
  row.resize(static_cast<std::size_t>(bytes) + 3);
  for (int i = 0; i < bytes; i += 3)
    for (int k = 0; k < 3; ++k) row[i + k] = static_cast<std::uint16_t>(mean[k]);
  return row.data();
}

// Zero bytes to sum against: a sum of bytes written as their differences from zero takes the
// same wide vector steps as the differences themselves. Stretches longer than this are scored
// pixel by pixel.
constexpr std::array<std::uint8_t, 4096> kZeroBytes{};

// Over the stretches: the sums of the source's channels under the stamp, and of the differences
// between source and drawing where the error before the stamp counts (the drawing lies three
// bytes after the source).
LIMNARA_WIDE_LANES_ROUTINE(void, SumUnderStamp, (const StampRows& st, const std::uint8_t* corner, int sum[3], int& error)) {
  int b = 0, g = 0, r = 0, e = 0;
  const std::uint8_t* __restrict zero = kZeroBytes.data();
  for (const StampRow& row : st.rows) {
    const std::uint8_t* __restrict x = corner + row.pictureOffset;
    const std::uint8_t* __restrict mb = st.blue.data() + row.at;
    const std::uint8_t* __restrict mg = st.green.data() + row.at;
    const std::uint8_t* __restrict mr = st.red.data() + row.at;
    const std::uint8_t* __restrict mf = st.before.data() + row.at;
    const int bytes = row.pieces * kPiece;
    for (int i = 0; i < bytes; ++i) {
      b += std::abs((x[i] & mb[i]) - zero[i]);
      g += std::abs((x[i] & mg[i]) - zero[i]);
      r += std::abs((x[i] & mr[i]) - zero[i]);
      e += std::abs((x[i] & mf[i]) - (x[i + 3] & mf[i]));
    }
  }
  sum[0] += b;
  sum[1] += g;
  sum[2] += r;
  error += e;
}

// Over the stretches, the differences between the source and the patch the stamp would leave
// (the window's drawing with the mean colour laid over it inside the ring), until they reach
// `limit`; they only grow.
LIMNARA_WIDE_LANES_ROUTINE(int, ErrorAfterStamp,
                           (const StampRows& st, const std::uint8_t* corner, const std::uint16_t* colour,
                            std::int64_t limit, int error)) {
  for (const StampRow& row : st.rows) {
    error += SumOfDifferencesFromBlend(corner + row.pictureOffset, corner + row.windowOffset, st.inStamp.data() + row.at,
                                       st.weight.data() + row.at, st.rest.data() + row.at, colour, row.pieces * kPiece);
    if (error >= limit) break;
  }
  return error;
}

class Stamp {
 public:
  void Collect(const Bitmap& s, std::ptrdiff_t pictureStride, int patchStride) {
    width_ = s.Width();
    height_ = s.Height();
    hw_ = width_ >> 1;
    hh_ = height_ >> 1;
    // The patch is copied from a window of 2 hw x 2 hh onto the stamp's own size: an odd side
    // stretches by the canvas's nearest-pixel rule.
    columnFrom_.resize(width_);
    rowFrom_.resize(height_);
    for (int x = 0; x < width_; ++x)
      columnFrom_[x] = 2 * hw_ == width_ ? x : static_cast<int>(static_cast<std::int64_t>(x) * (2 * hw_) / width_);
    for (int y = 0; y < height_; ++y)
      rowFrom_[y] = 2 * hh_ == height_ ? y : static_cast<int>(static_cast<std::int64_t>(y) * (2 * hh_) / height_);
    plainColumns_ = 2 * hw_ == width_;
    shiftedColumns_ = !plainColumns_;
    for (int x = 1; x < width_; ++x) shiftedColumns_ = shiftedColumns_ && columnFrom_[x] == x - 1;
    pixels_.clear();
    levels_.resize(static_cast<std::size_t>(width_) * height_);
    for (int r = 0; r < height_; ++r) {
      const std::uint8_t* row = s.ScanLine(r);
      for (int c = 0; c < width_; ++c) {
        const int a = row[3 * c + 2];
        levels_[static_cast<std::size_t>(r) * width_ + c] = static_cast<std::uint8_t>(a);
        if (a >= kStrokeLevel) continue;
        pixels_.push_back({c, r, a, static_cast<std::ptrdiff_t>(r) * pictureStride + kPairStep * c,
                           static_cast<std::ptrdiff_t>(rowFrom_[r]) * pictureStride + kPairStep * columnFrom_[c],
                           static_cast<std::ptrdiff_t>(r) * patchStride + 3 * c, InsideRing(c, r, width_, height_),
                           c < 2 * hw_ && r < 2 * hh_});
      }
    }
    scored_.clear();
    for (const StampPixel& sp : pixels_)
      scored_.push_back({static_cast<std::int32_t>(sp.pictureOffset), static_cast<std::int32_t>(sp.windowOffset),
                         static_cast<std::uint8_t>(sp.a), sp.blended, sp.before});
    CollectRows(pictureStride);
  }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int HalfWidth() const { return hw_; }
  int HalfHeight() const { return hh_; }
  const std::vector<StampPixel>& Pixels() const { return pixels_; }
  const std::vector<ScoredPixel>& Scored() const { return scored_; }
  // The stretches, where a patch's columns are the window's own or shifted by one; else none.
  const StampRows& Rows() const { return rows_; }
  bool HasRows() const { return (plainColumns_ || shiftedColumns_) && rows_.longest <= static_cast<int>(kZeroBytes.size()); }
  int ColumnFrom(int x) const { return columnFrom_[x]; }
  // The red level of stamp pixel (c, r): below kStrokeLevel on the pastel.
  int Level(int c, int r) const { return levels_[static_cast<std::size_t>(r) * width_ + c]; }
  int RowFrom(int y) const { return rowFrom_[y]; }
  // The patch's columns are the window's own (an even side), or the window's shifted right by
  // one with its first column twice (an odd side).
  bool PlainColumns() const { return plainColumns_; }
  bool ShiftedColumns() const { return shiftedColumns_; }

 private:
  int width_ = 0, height_ = 0, hw_ = 0, hh_ = 0;
  bool plainColumns_ = true, shiftedColumns_ = false;
  std::vector<StampPixel> pixels_;
  std::vector<ScoredPixel> scored_;
  StampRows rows_;
  std::vector<int> columnFrom_, rowFrom_;
  std::vector<std::uint8_t> levels_;

  void CollectRows(std::ptrdiff_t pictureStride) {
    rows_ = StampRows();
    if (!plainColumns_ && !shiftedColumns_) return;
    // The pixels are in row order; a stretch covers those of one row from its first to its last.
    for (std::size_t first = 0; first < pixels_.size();) {
      std::size_t last = first;
      while (last + 1 < pixels_.size() && pixels_[last + 1].r == pixels_[first].r) ++last;
      const int r = pixels_[first].r;
      if (shiftedColumns_ && pixels_[first].c == 0) rows_.alone.push_back(scored_[first++]);
      if (first > last) continue;
      const int c0 = pixels_[first].c, c1 = pixels_[last].c;
      const int bytes = kPairStep * (c1 - c0 + 1);
      const int pieces = (bytes + kPiece - 1) / kPiece;
      const int at = static_cast<int>(rows_.inStamp.size());
      const std::ptrdiff_t picture = static_cast<std::ptrdiff_t>(r) * pictureStride + kPairStep * c0;
      rows_.rows.push_back({static_cast<std::int32_t>(picture),
                            static_cast<std::int32_t>(static_cast<std::ptrdiff_t>(rowFrom_[r]) * pictureStride +
                                                      kPairStep * columnFrom_[c0] + kDrawing),
                            at, pieces});
      rows_.longest = std::max(rows_.longest, pieces * kPiece);
      const std::size_t end = static_cast<std::size_t>(at) + static_cast<std::size_t>(pieces) * kPiece;
      for (auto* mask : {&rows_.blue, &rows_.green, &rows_.red, &rows_.inStamp, &rows_.before}) mask->resize(end, 0);
      rows_.weight.resize(end, 0);
      rows_.rest.resize(end, 0);
      for (std::size_t i = first; i <= last; ++i) {
        const StampPixel& sp = pixels_[i];
        const std::size_t b = static_cast<std::size_t>(at) + static_cast<std::size_t>(kPairStep * (sp.c - c0));
        rows_.blue[b] = rows_.green[b + 1] = rows_.red[b + 2] = 0xFF;
        for (std::size_t k = b; k < b + 3; ++k) {
          rows_.inStamp[k] = 0xFF;
          rows_.before[k] = sp.before ? 0xFF : 0;
          rows_.weight[k] = static_cast<std::uint16_t>(sp.blended ? sp.a : 256);
          rows_.rest[k] = static_cast<std::uint16_t>(sp.blended ? 255 - sp.a : 0);
        }
      }
      first = last + 1;
    }
  }
};

// Whether a stamp is kept, and the mean source colour it is tinted with.
struct StampScore {
  bool keep = false;
  int mean[3] = {0, 0, 0};
};

// An ordinary attempt of a batch: the point its search took, and how many points it looked at
// (the generator's next pairs of draws from where the attempt was drawn).
struct Attempt {
  int x = 0, y = 0;
  bool found = false;
  std::size_t looked = 0;
  int stamp = -1;         // the batch's new stamp it is scored with, -1: the stamp before the batch
  bool newStamp = false;  // a 500th attempt: its stamp is built for it
  StampScore score;
};

// A fresh stroke at a size, turned by its angle: the stamp and the patch the turn leaves.
struct StampBuild {
  Stamp stamp;
  Bitmap s, p;
};

// A stamp kept in the current batch: its square, and until it is drawn the stamp and colour it
// is drawn with.
struct KeptStamp {
  int x0, y0, x1, y1;
  const Stamp* waiting;  // null once drawn
  int mean[3];
};

// Clips columns x0..x1 and rows y0..y1 (inclusive) to a picture; false when nothing is left.
inline bool Clip(int& x0, int& y0, int& x1, int& y1, int width, int height) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width - 1);
  y1 = std::min(y1, height - 1);
  return x0 <= x1 && y0 <= y1;
}

// One bit for each cell of 8 x 8 pixels: whether a stamp reached into it since the bits were
// cleared. Looked up at random for every search point and attempt, so kept small enough to stay
// in the core's nearest caches; a point in a marked cell mostly lies under such a stamp.
// Not the batch marks of gfx/batch_cells.h: the stamps are small, so the cells are 8 pixels, a
// bit each, cleared or unmarked every batch and walked in runs.
class CellBits {
 public:
  CellBits() = default;
  CellBits(int width, int height)
      : width_(width),
        height_(height),
        words_((((std::max(width, 1) - 1) >> kShift) >> 6) + 1),
        bits_(static_cast<std::size_t>(words_) * (((std::max(height, 1) - 1) >> kShift) + 1), 0) {}

  void Clear() { std::fill(bits_.begin(), bits_.end(), std::uint64_t{0}); }
  // Clears the cells of a rectangle as Mark gives them: cheaper than Clear where the marks were
  // few, as with one attempt a batch.
  void Unmark(int x0, int y0, int x1, int y1) {
    Cells(x0, y0, x1, y1, [](std::uint64_t& word, std::uint64_t mask) {
      word &= ~mask;
      return false;
    });
  }

  // Columns x0..x1 and rows y0..y1 (inclusive; clipped to the picture).
  void Mark(int x0, int y0, int x1, int y1) {
    Cells(x0, y0, x1, y1, [](std::uint64_t& word, std::uint64_t mask) {
      word |= mask;
      return false;
    });
  }
  // Whether the cell of a point of the picture is marked.
  bool Marked(int x, int y) const {
    return (bits_[static_cast<std::size_t>(y >> kShift) * words_ + (x >> (kShift + 6))] >> ((x >> kShift) & 63)) & 1;
  }
  bool Any(int x0, int y0, int x1, int y1) {
    return Cells(x0, y0, x1, y1, [](std::uint64_t& word, std::uint64_t mask) { return (word & mask) != 0; });
  }
  int CellRows() const { return height_ > 0 ? ((height_ - 1) >> kShift) + 1 : 0; }
  // Calls visit(x0, y0, x1, y1) with the pixels (inclusive, clipped to the picture) of each run
  // of marked cells in cell row r.
  template <typename Visit>
  void ForEachRun(int r, Visit&& visit) const {
    const std::uint64_t* row = &bits_[static_cast<std::size_t>(r) * words_];
    const int y0 = r << kShift, y1 = std::min(height_ - 1, y0 + (1 << kShift) - 1);
    const int cells = ((width_ - 1) >> kShift) + 1;
    for (int c = 0; c < cells;) {
      const std::uint64_t word = row[c >> 6] >> (c & 63);
      if (word == 0) {
        c = (c | 63) + 1;
        continue;
      }
      c += std::countr_zero(word);
      int end = c;
      while (end < cells && ((row[end >> 6] >> (end & 63)) & 1)) ++end;
      visit(c << kShift, y0, std::min(width_ - 1, (end << kShift) - 1), y1);
      c = end;
    }
  }

 private:
  static constexpr int kShift = 3;

  // Visits the words of the cells of the clipped rectangle, each with the mask of its cells,
  // until `visit` says true.
  template <typename Visit>
  bool Cells(int x0, int y0, int x1, int y1, Visit&& visit) {
    if (!Clip(x0, y0, x1, y1, width_, height_)) return false;
    const int c0 = x0 >> kShift, c1 = x1 >> kShift;
    for (int r = y0 >> kShift; r <= y1 >> kShift; ++r) {
      std::uint64_t* row = &bits_[static_cast<std::size_t>(r) * words_];
      for (int word = c0 >> 6; word <= c1 >> 6; ++word) {
        const int first = std::max(c0, word * 64) & 63, last = std::min(c1, word * 64 + 63) & 63;
        const std::uint64_t mask = (~std::uint64_t{0} >> (63 - last)) & (~std::uint64_t{0} << first);
        if (visit(row[word], mask)) return true;
      }
    }
    return false;
  }

  int width_ = 0, height_ = 0, words_ = 0;
  std::vector<std::uint64_t> bits_;
};

// The stamps kept in a batch (their indices) by the blocks of 64 x 64 pixels their squares
// reach: a look for the stamps meeting a rectangle reads only the blocks it reaches, where a
// batch of small stamps keeps hundreds. The batch marks name only a cell's latest batch; these
// list every stamp kept in the one batch.
class KeptBlocks {
 public:
  KeptBlocks() = default;
  KeptBlocks(int width, int height)
      : columns_(((std::max(width, 1) - 1) >> kShift) + 1),
        rows_(((std::max(height, 1) - 1) >> kShift) + 1),
        blocks_(static_cast<std::size_t>(columns_) * rows_) {}

  // Square x0..x1 by y0..y1 (inclusive; clipped to the picture) holds kept stamp `index`.
  void Add(int index, int x0, int y0, int x1, int y1) {
    const Span s = SpanOf(x0, y0, x1, y1);
    for (int by = s.y0; by <= s.y1; ++by)
      for (int bx = s.x0; bx <= s.x1; ++bx) {
        std::vector<int>& block = blocks_[static_cast<std::size_t>(by) * columns_ + bx];
        if (block.empty()) used_.push_back(by * columns_ + bx);
        block.push_back(index);
      }
  }
  void Clear() {
    for (const int b : used_) blocks_[b].clear();
    used_.clear();
  }
  // Calls visit(index) once for each stamp with a block in the rectangle's: from the first
  // block the two share.
  template <typename Visit>
  void ForEach(int x0, int y0, int x1, int y1, const std::vector<KeptStamp>& kept, Visit&& visit) const {
    const Span q = SpanOf(x0, y0, x1, y1);
    for (int by = q.y0; by <= q.y1; ++by)
      for (int bx = q.x0; bx <= q.x1; ++bx)
        for (const int i : blocks_[static_cast<std::size_t>(by) * columns_ + bx]) {
          const KeptStamp& k = kept[i];
          const Span ks = SpanOf(k.x0, k.y0, k.x1, k.y1);
          if (bx == std::max(q.x0, ks.x0) && by == std::max(q.y0, ks.y0)) visit(i);
        }
  }

 private:
  static constexpr int kShift = 6;
  struct Span {
    int x0, y0, x1, y1;
  };
  Span SpanOf(int x0, int y0, int x1, int y1) const {
    return {std::clamp(x0 >> kShift, 0, columns_ - 1), std::clamp(y0 >> kShift, 0, rows_ - 1),
            std::clamp(x1 >> kShift, 0, columns_ - 1), std::clamp(y1 >> kShift, 0, rows_ - 1)};
  }

  int columns_ = 0, rows_ = 0;
  std::vector<std::vector<int>> blocks_;
  std::vector<int> used_;
};

// One bit for each pixel: whether the drawing's red differs from the source's by the colour
// tolerance there, or, where a stamp was drawn since the bits were looked at, set: the searches
// then look at the picture itself. The searches look at millions of points at random, which in the pair
// picture would each wait for memory; the bits of a large photograph stay in the processor's
// caches.
class DifferBits {
 public:
  DifferBits() = default;
  DifferBits(int width, int height)
      : width_(width), height_(height), words_((std::max(width, 1) + 63) >> 6),
        bits_(static_cast<std::size_t>(words_) * std::max(height, 1), 0) {}

  bool At(int x, int y) const { return (bits_[Word(x, y)] >> (x & 63)) & 1; }
  void Prefetch(int x, int y) const { PrefetchLine(&bits_[Word(x, y)]); }

  // Sets the bits of columns x0..x1 and rows y0..y1 (inclusive; clipped to the picture).
  void Set(int x0, int y0, int x1, int y1) {
    Words(x0, y0, x1, y1, [](int, int, int) { return ~std::uint64_t{0}; });
  }

  // Looks again at columns x0..x1 and rows y0..y1 (inclusive; clipped to the picture) of the
  // pair picture. Threads side by side take rows of their own.
  void Look(const std::vector<std::uint8_t*>& pairRows, int tolerance, int x0, int y0, int x1, int y1) {
    Words(x0, y0, x1, y1, [&](int y, int first, int last) {
      const std::uint8_t* p = pairRows[y];
      std::uint64_t bits = 0;
      for (int x = first; x <= last; ++x) {
        const std::uint8_t* q = p + kPairStep * x;
        bits |= static_cast<std::uint64_t>(std::abs(q[2] - q[kDrawing + 2]) >= tolerance) << (x & 63);
      }
      return bits;
    });
  }

 private:
  std::size_t Word(int x, int y) const { return static_cast<std::size_t>(y) * words_ + (x >> 6); }
  // The bits of columns first..last of one word.
  static std::uint64_t Mask(int first, int last) {
    return (~std::uint64_t{0} >> (63 - (last & 63))) & (~std::uint64_t{0} << (first & 63));
  }

  // Over the clipped rectangle, sets the bits of columns first..last of row y in each word to
  // those of bits(y, first, last).
  template <typename Bits>
  void Words(int x0, int y0, int x1, int y1, Bits&& bits) {
    if (!Clip(x0, y0, x1, y1, width_, height_)) return;
    for (int y = y0; y <= y1; ++y) {
      std::uint64_t* row = &bits_[static_cast<std::size_t>(y) * words_];
      for (int word = x0 >> 6; word <= x1 >> 6; ++word) {
        const int first = std::max(x0, word * 64), last = std::min(x1, word * 64 + 63);
        const std::uint64_t mask = Mask(first, last);
        row[word] = (row[word] & ~mask) | (bits(y, first, last) & mask);
      }
    }
  }

  int width_ = 0, height_ = 0, words_ = 0;
  std::vector<std::uint64_t> bits_;
};

// Stamps are built ahead of their attempt's turn, so their turns pass no messages: the attempt
// passes them when it is taken. A cancel does not cut a turn short either.
class QuietMessages : public ApplicationServices {
 public:
  explicit QuietMessages(ApplicationServices& app) : app_(app) {}
  void ProcessMessages() override {}
  void ShowMessage(const std::string& text) override { app_.ShowMessage(text); }

 private:
  ApplicationServices& app_;
};

enum class Search { Found, Fruitless, TooLong };
enum class BatchEnd { Taken, Cancelled, NoPoint };

// The drawing's bytes of a pair row, one byte a byte, over any whole number of pixels from a
// pixel's start: the source's bytes are left out.
struct DrawingBytes {
  std::uint8_t mask[kPairStep * 64];
  constexpr DrawingBytes() : mask() {
    for (int i = 0; i < kPairStep * 64; ++i) mask[i] = i % kPairStep >= kDrawing ? 0xFF : 0;
  }
};
constexpr DrawingBytes kDrawingBytes;

// Moves the drawing of a row of `pixels` pixels one pixel to the right from another pair row:
// each pixel takes the drawing of the pixel before it in `from`, the first takes its own. The
// source's bytes of `to` stay.
LIMNARA_WIDE_LANES_ROUTINE(void, MoveDrawingRight,
                           (const std::uint8_t* __restrict from, std::uint8_t* __restrict to, int pixels)) {
  std::memcpy(to + kDrawing, from + kDrawing, 3);
  constexpr int kBlock = kPairStep * 64;
  to += kPairStep;
  for (int done = 0, left = kPairStep * (pixels - 1); left > 0;) {
    const int n = std::min(left, kBlock);
    const std::uint8_t* m = kDrawingBytes.mask;
    for (int i = 0; i < n; ++i)
      to[done + i] = static_cast<std::uint8_t>((to[done + i] & ~m[i]) | (from[done + i] & m[i]));
    done += n;
    left -= n;
  }
}

// Copies the drawing of `pixels` pair pixels from a pixel's start into a row of 24-bit pixels,
// four bytes a pixel: the fourth is the next pixel's first, written again by the next copy.
inline void TakeDrawing(const std::uint8_t* __restrict pair, std::uint8_t* __restrict to, int pixels) {
  if (pixels <= 0) return;
  pair += kDrawing;
  for (int c = 0; c + 1 < pixels; ++c) std::memcpy(to + 3 * c, pair + kPairStep * c, 4);
  std::memcpy(to + 3 * (pixels - 1), pair + kPairStep * (pixels - 1), 3);
}

inline std::uint8_t Tint(int level, int patch, int mean) {
  return static_cast<std::uint8_t>((level * patch + mean * (255 - level)) >> 8);
}

class OilPastel {
 public:
  OilPastel(EffectContext& ctx, Bitmap& src, Bitmap& dst) : ctx_(ctx), src_(src), dst_(dst) {}
  void Run();

 private:
  Search ChoosePoint(int& x, int& y, std::size_t* looked = nullptr);
  bool Differs(int x, int y);
  void FetchPointAhead(std::uint32_t& ahead) const;
  void MarkStale(int x0, int y0, int x1, int y1);
  void LookAgainWhereStale();
  StampBuild BuildStamp(int size);
  void AdoptStamp(StampBuild&& build);
  bool GoesOn() const { return size_ >= ctx_.TB(1) + 5; }
  bool Stamping(std::int64_t budget, std::int64_t perSize);
  BatchEnd TakeBatch(std::int64_t& j, std::int64_t perSize);
  BatchEnd TakeInOrder(std::int64_t& j, int count);
  // seed: the generator where the attempt was drawn.
  bool SearchStillHolds(const Attempt& a, std::uint32_t seed);
  bool DiffersOnceDrawn(const KeptStamp& k, int x, int y) const;
  bool NearKept(int x, int y);
  template <typename Visit>
  bool ForKeptMeeting(int x0, int y0, int x1, int y1, Visit&& visit);
  void DrawKeptMeeting(int x0, int y0, int x1, int y1);
  void DrawKept(KeptStamp& k);
  void DrawWaitingStamps();
  void MarkKept(int x, int y, const int mean[3], bool drawn);
  bool Interior(int left, int top) const;
  StampScore Score(const Stamp& stamp, int x, int y) const;
  StampScore ScoreByRows(const Stamp& stamp, std::ptrdiff_t corner) const;
  template <typename Pixel, typename Counts>
  StampScore ScoreOver(const std::vector<Pixel>& pixels, std::ptrdiff_t corner, Counts counts) const;
  void TryStamp(int x, int y, const StampScore& score);
  void LayEdgePatch(int left, int top, const int mean[3], bool drawn);
  void LayPatch(int left, int top, const int mean[3]);
  std::pair<int, int> ColumnsInside(int left) const;
  void HoldPatch(int left, int top);
  void DrawInPlace(const Stamp& stamp, int left, int top, const int mean[3]);
  void PrefetchSquare(int x, int y, bool forWriting = false) const;
  void Outline(const Bitmap& outline);
  void PairUp();
  void CopyDrawingOut();
  std::uint8_t* Drawn(int x, int y) { return pairRows_[y] + kPairStep * x + kDrawing; }
  void DrawPatch(int left, int top);

  EffectContext& ctx_;
  Bitmap& src_;
  Bitmap& dst_;
  int w_ = 0, h_ = 0;
  PairStore pair_;
  std::ptrdiff_t pairStride_ = 0;
  std::vector<std::uint8_t*> pairRows_;
  DifferBits differs_;
  Bitmap s_, p_;
  std::vector<std::uint8_t*> pRows_;
  std::unique_ptr<Stamp> stamp_ = std::make_unique<Stamp>();
  // Stamps replaced in this batch while stamps kept with them still wait to be drawn.
  std::vector<std::unique_ptr<Stamp>> retired_;
  int accept_ = 0, colourTol_ = 0;
  std::int64_t fruitlessLimit_ = 0;
  // The patch is what the last attempt left in it, except after an attempt inside the picture:
  // that attempt's patch is laid (or, where it was drawn, copied back from its square) only
  // when an attempt at the picture's edge needs what it carries over.
  bool patchHeld_ = true;
  int pendingLeft_ = 0, pendingTop_ = 0, pendingMean_[3] = {0, 0, 0};
  bool pendingDrawn_ = false;
  // Likewise the patch of an attempt at the edge that is not drawn, laid on what the attempt
  // before left: only an attempt at the edge right after it carries any of it over.
  bool edgePending_ = false;
  int edgeLeft_ = 0, edgeTop_ = 0, edgeMean_[3] = {0, 0, 0};
  // The search fetches its points ahead from aheadSeed_, kPointsAhead pairs of draws past the
  // generator, while the generator stands at aheadFrom_.
  std::uint32_t aheadSeed_ = 0;
  std::uint32_t aheadFrom_ = 0;
  // The cells where stamps were drawn since the differ bits were looked at: a search point
  // there is looked at in the picture itself. About the area they cover, and the points looked
  // at in them since.
  CellBits stale_;
  std::int64_t staleArea_ = 0, staleReads_ = 0;
  int threads_ = 1;
  int size_ = 0, maxSize_ = 0;
  std::vector<Attempt> batch_;
  DrawnSeeds seeds_;
  std::vector<StampBuild> builds_;
  // The stamps made at the current size, by their angle: a stamp depends on nothing else, and
  // the small sizes turn a new stamp thousands of times, among only 360 angles.
  int madeSize_ = -1;
  std::vector<std::unique_ptr<StampBuild>> madeAt_;
  // The stamps kept in the current batch, in their order, found through the cells they reach.
  std::vector<KeptStamp> kept_;
  CellBits keptCells_;
  KeptBlocks keptBlocks_;
  // Those of them still to be drawn (indices into kept_).
  std::vector<int> waiting_;
  HeldPool crew_;
  BatchLength batchLength_{kBatchShareOfEnds};
};

void OilPastel::Run() {
  const int passedW = dst_.Width(), passedH = dst_.Height();
  EnhanceContrast(ctx_, src_, 10);
  const int tb2 = ctx_.TB(2);
  // Moving the slider restarts the live preview; a full run goes on with the lowered value.
  if (ctx_.TB(1) >= tb2) ctx_.Form4.SetPosition(TrackBar::TB1, tb2);

  const int tb4 = ctx_.TB(4);
  accept_ = tb4 * 150 / 100 + 640;
  colourTol_ = (255 - tb4) / 10;
  maxSize_ = tb2 + 6;
  size_ = maxSize_;
  const std::int64_t budget = OilPastelBudget(passedW, passedH, ctx_.TB(1), tb2, ctx_.TB(5));
  std::int64_t perSize = budget / (size_ * size_);

  Make24Bit(src_);
  Make24Bit(dst_);
  w_ = src_.Width();
  h_ = src_.Height();
  dst_.SetSize(w_, h_);
  dst_.Fill(kCreamPaper);

  Bitmap outline(w_, h_);
  DrawSobelHatching(ctx_, src_, outline, 4, 180, 20);

  PairUp();

  s_ = Bitmap(maxSize_, maxSize_);
  Bitmap& pencil = ctx_.Form1.PencilImage();
  Make24Bit(pencil);
  s_.canvas().StretchDraw({0, 0, maxSize_, maxSize_}, pencil);
  p_ = Bitmap(maxSize_, maxSize_);
  pRows_ = RowsOf(p_);
  stamp_->Collect(s_, pairStride_, p_.Stride());
  fruitlessLimit_ = std::max(kFruitlessDrawsMinimum, kFruitlessDrawsPerPixel * w_ * h_);
  threads_ = ThreadCount();
  stale_ = CellBits(w_, h_);
  keptCells_ = CellBits(w_, h_);
  keptBlocks_ = KeptBlocks(w_, h_);

  StartPreviewProgress(ctx_);
  bool stamped = true;
  crew_.Run([&] {
    stamped = Stamping(budget, perSize);
    DrawWaitingStamps();
  });
  if (!stamped) {
    CopyDrawingOut();
    ReportProgress(ctx_, 101, 100, 1, 1);
    ctx_.Form1.Running = false;
    return;
  }

  ReportProgress(ctx_, maxSize_, maxSize_, 2, 2);
  s_ = Bitmap();
  p_ = Bitmap();
  CopyDrawingOut();
  pair_.Free();
  pairRows_.clear();
  Outline(outline);
  outline = Bitmap();
  AdjustSaturation(ctx_, dst_, 10);
  EnhanceContrast(ctx_, dst_, 10);
  ctx_.Form1.Running = false;
}

// The stamping loop, from the largest size down; false when cancelled.
bool OilPastel::Stamping(std::int64_t budget, std::int64_t perSize) {
  std::int64_t j = 0;
  // Without a pixel there is no point to choose.
  const bool canStamp = w_ > 0 && h_ > 0;
  while (canStamp && GoesOn()) {
    // Attempts at one size go in batches.
    if (j + 1 < perSize) {
      const BatchEnd end = TakeBatch(j, perSize);
      if (end == BatchEnd::Cancelled) return false;
      if (end == BatchEnd::NoPoint) break;
      continue;
    }
    ++j;
    if (ctx_.CancelRequested()) return false;
    int x, y;
    if (ChoosePoint(x, y) != Search::Found) break;
    size_ = size_ * 90 / 100;
    perSize = budget / (size_ * size_);
    j = 0;
    AdoptStamp(BuildStamp(size_));
    ctx_.ProcessMessages();
    if (!ctx_.PreviewMode()) ReportProgress(ctx_, maxSize_ - size_, maxSize_ - ctx_.TB(1), 2, 2);
    TryStamp(x, y, Score(*stamp_, x, y));
    DrawWaitingStamps();
    if (ctx_.PreviewMode() && ctx_.Form4.PreviewPaintDue()) {
      CopyDrawingOut();
      ShowInPreview(ctx_, dst_);
      DrawPreviewProgress(ctx_, 200 - (size_ - ctx_.TB(1)));
    }
    ctx_.ProcessMessages();
  }
  return true;
}

// Only places whose red still differs from the drawing's by ColourTol are stamped. A drawing
// that has come within ColourTol everywhere (a nearly white source on the cream paper) has
// none left: after a long run of rejected points the stamping ends. With `looked`, the points
// looked at are counted, and a search longer than a batch checks ends without a point.
Search OilPastel::ChoosePoint(int& x, int& y, std::size_t* looked) {
  std::size_t points = 0;
  // The generator and the point are kept in registers: the point's stores would otherwise be
  // read back at once, and may alias the generator's state.
  std::uint32_t seed = RandSeed, ahead = aheadSeed_;
  if (aheadFrom_ != seed) {
    ahead = seed;
    for (int k = 0; k < kPointsAhead; ++k) FetchPointAhead(ahead);
  }
  std::int64_t rejected = 0;
  int px = 0, py = 0;
  Search search;
  for (;;) {
    px = RandomFrom(seed, w_);
    py = RandomFrom(seed, h_);
    FetchPointAhead(ahead);
    const bool differs = Differs(px, py);
    if (looked && points >= kCheckedSearchPoints) {
      search = Search::TooLong;
      break;
    }
    ++points;
    if (differs) {
      search = Search::Found;
      break;
    }
    if (++rejected >= fruitlessLimit_) {
      search = Search::Fruitless;
      break;
    }
  }
  x = px;
  y = py;
  if (looked) *looked = points;
  RandSeed = seed;
  aheadSeed_ = ahead;
  aheadFrom_ = seed;
  return search;
}

// The points a search looks at are the generator's next pairs of draws, whatever the drawing
// holds: each is fetched from memory kPointsAhead points before it is looked at.
void OilPastel::FetchPointAhead(std::uint32_t& ahead) const {
  const int x = RandomFrom(ahead, w_);
  const int y = RandomFrom(ahead, h_);
  differs_.Prefetch(x, y);
}

// Every stamp drawn lies in the square it is kept with: the differ bits there are looked at
// again later, together.
void OilPastel::MarkStale(int x0, int y0, int x1, int y1) {
  stale_.Mark(x0, y0, x1, y1);
  differs_.Set(x0, y0, x1, y1);
  staleArea_ += static_cast<std::int64_t>(x1 - x0 + 1) * (y1 - y0 + 1);
}

// The differ bits of the stale cells, side by side in rows of cells, once the searches have
// looked at enough points there to pay for it. Nothing waits to be drawn.
void OilPastel::LookAgainWhereStale() {
  if (staleArea_ == 0 || staleReads_ * kStaleReadsPerLook < staleArea_) return;
  crew_.For(stale_.CellRows(), 1, [&](int begin, int end) {
    for (int r = begin; r < end; ++r)
      stale_.ForEachRun(r, [&](int x0, int y0, int x1, int y1) { differs_.Look(pairRows_, colourTol_, x0, y0, x1, y1); });
  });
  stale_.Clear();
  staleArea_ = staleReads_ = 0;
}

bool OilPastel::Differs(int x, int y) {
  if (!differs_.At(x, y)) return false;
  if (!stale_.Marked(x, y)) return true;
  ++staleReads_;
  const std::uint8_t* p = pairRows_[y] + kPairStep * x;
  return std::abs(p[2] - p[kDrawing + 2]) >= colourTol_;
}

// Attempts are taken in batches: the point searches go ahead one after another on the drawing
// as it stands, the scores are computed side by side, and the attempts are then taken in
// their order. An attempt near a stamp kept earlier in the batch is scored again; where such a
// stamp changed what a later search read, the batch ends there and that attempt starts the
// next one with the generator as it was. Returns with j at the last attempt taken.
BatchEnd OilPastel::TakeBatch(std::int64_t& j, std::int64_t perSize) {
  batch_.clear();
  builds_.clear();
  seeds_.Begin();
  const std::size_t pixels = std::max<std::size_t>(stamp_->Pixels().size(), 1);
  const std::size_t fewest = 8 * static_cast<std::size_t>(threads_);
  // One thread gains nothing from searching ahead (measured): it takes one attempt at a time.
  const std::size_t limit =
      threads_ <= 1 ? 1 : batchLength_.Next(static_cast<double>(pixels), fewest, std::min<std::size_t>((std::size_t{1} << 17) / pixels, 8192));
  for (std::int64_t next = j + 1; batch_.size() < limit && next < perSize; ++next) {
    // Built where it stays: a copy made on the stack first costs more than the search here.
    const bool first = batch_.empty();
    Attempt& a = batch_.emplace_back();
    // Nothing of the batch is drawn before its first attempt: that search needs no check.
    const Search search = ChoosePoint(a.x, a.y, first ? nullptr : &a.looked);
    if (search == Search::TooLong) {
      batch_.pop_back();
      seeds_.CutBefore(batch_.size());
      break;
    }
    a.found = search == Search::Found;
    a.stamp = static_cast<int>(builds_.size()) - 1;
    // Every 500th attempt lays a fresh stamp; its angle is the only draw of the new stamp.
    if (a.found && next % 500 == 0) {
      builds_.push_back(BuildStamp(size_));
      a.newStamp = true;
      ++a.stamp;
    }
    seeds_.Drawn();
    if (!a.found) break;
  }

  // The next batch most often stamps where its first search starts: that square is fetched
  // while this batch works.
  std::uint32_t seed = RandSeed;
  const int nextX = RandomFrom(seed, w_);
  PrefetchSquare(nextX, RandomFrom(seed, h_));

  auto stampOf = [&](const Attempt& a) -> const Stamp& { return a.stamp < 0 ? *stamp_ : builds_[a.stamp].stamp; };
  const int count = static_cast<int>(batch_.size());
  // One attempt alone (always so with one thread) is scored here at once.
  if (count == 1 && batch_[0].found) batch_[0].score = Score(stampOf(batch_[0]), batch_[0].x, batch_[0].y);
  if (count > 1)
    crew_.For(count, 1, [&](int begin, int end) {
      auto fetch = [&](int i) {
        if (i < end && batch_[i].found) PrefetchSquare(batch_[i].x, batch_[i].y);
      };
      for (int i = begin + 1; i < begin + kSquaresAhead; ++i) fetch(i);
      for (int i = begin; i < end; ++i) {
        fetch(i + kSquaresAhead);
        if (batch_[i].found) batch_[i].score = Score(stampOf(batch_[i]), batch_[i].x, batch_[i].y);
      }
    });
  const std::int64_t before = j;
  const BatchEnd end = TakeInOrder(j, count);
  if (count > 1) {
    ThisThreadsTrials().Batch(count, j - before);
    batchLength_.Note(static_cast<std::size_t>(j - before), static_cast<double>(pixels), end == BatchEnd::Taken && j - before < count);
  }
  DrawWaitingStamps();
  LookAgainWhereStale();
  return end;
}

// Takes the scored attempts of the batch in their order. The stamps kept wait to be drawn, and
// are drawn first only where what a later attempt reads lies under them.
BatchEnd OilPastel::TakeInOrder(std::int64_t& j, int count) {
  for (const KeptStamp& k : kept_) keptCells_.Unmark(k.x0, k.y0, k.x1, k.y1);
  kept_.clear();
  keptBlocks_.Clear();
  for (int i = 0; i < count; ++i) {
    const Attempt& a = batch_[i];
    if (!kept_.empty() && !SearchStillHolds(a, seeds_.Before(i))) {
      seeds_.CutBefore(i);
      return BatchEnd::Taken;
    }
    ++j;
    if (ctx_.CancelRequested()) {
      seeds_.CutBefore(i);
      return BatchEnd::Cancelled;
    }
    if (!a.found) return BatchEnd::NoPoint;
    if (a.newStamp) {
      AdoptStamp(std::move(builds_[a.stamp]));
      ctx_.ProcessMessages();
      if (!ctx_.PreviewMode()) ReportProgress(ctx_, maxSize_ - size_, maxSize_ - ctx_.TB(1), 2, 2);
    }
    if (!kept_.empty() && NearKept(a.x, a.y)) {
      ++ThisThreadsTrials().scoredAgain;
      TryStamp(a.x, a.y, Score(*stamp_, a.x, a.y));
    } else {
      TryStamp(a.x, a.y, a.score);
    }
    if (j % 10000 == 0) {
      if (ctx_.PreviewMode() && j % 25000 == 0 && ctx_.Form4.PreviewPaintDue()) {
        DrawWaitingStamps();
        CopyDrawingOut();
        ShowInPreview(ctx_, dst_);
        DrawPreviewProgress(ctx_, 200 - (size_ - ctx_.TB(1)));
      }
      ctx_.ProcessMessages();
    }
    // Messages may have moved the smallest size past the current one: the stamping ends.
    if (a.newStamp && !GoesOn()) {
      if (i + 1 < count) seeds_.CutBefore(i + 1);
      return BatchEnd::Taken;
    }
  }
  return BatchEnd::Taken;
}

// The search made ahead takes the same point now when every point it looked at still differs,
// or not, as it did then. Only a stamp kept in this batch can have changed a point, and only
// within its square.
bool OilPastel::SearchStillHolds(const Attempt& a, std::uint32_t seed) {
  for (std::size_t r = 0; r < a.looked; ++r) {
    const int x = RandomFrom(seed, w_), y = RandomFrom(seed, h_);
    if (!keptCells_.Marked(x, y)) continue;
    // Stamps still waiting never meet one another, and one drawn already changed what it
    // covers: at most one waiting stamp lies over the point.
    const KeptStamp* waiting = nullptr;
    if (!ForKeptMeeting(x, y, x, y, [&](KeptStamp& k) {
          if (k.waiting) waiting = &k;
        }))
      continue;
    const bool differs = waiting ? DiffersOnceDrawn(*waiting, x, y) : Differs(x, y);
    if (differs != (r + 1 == a.looked && a.found)) return false;
  }
  return true;
}

// Whether (x, y), under the waiting stamp k, will differ once k is drawn: the one pixel as
// DrawInPlace will leave it, worked out alone. A search point inside a large stamp would
// otherwise draw the whole stamp on the calling thread, where the waiting stamps are drawn
// side by side at the end of the batch.
bool OilPastel::DiffersOnceDrawn(const KeptStamp& k, int x, int y) const {
  const Stamp& stamp = *k.waiting;
  const int c = x - k.x0, r = y - k.y0;
  // An odd side moves the square by a pixel right and down before the pastel is laid.
  const int from = stamp.ShiftedColumns() ? stamp.ColumnFrom(c) : c;
  int red = pairRows_[k.y0 + stamp.RowFrom(r)][kPairStep * (k.x0 + from) + kDrawing + 2];
  const int a = stamp.Level(c, r);
  if (a < kStrokeLevel && InsideRing(c, r, stamp.Width(), stamp.Height())) red = Tint(a, red, k.mean[2]);
  return std::abs(pairRows_[y][kPairStep * x + 2] - red) >= colourTol_;
}

// Whether a stamp kept in this batch may have changed what the score of a stamp at (x, y)
// reads: its square and the row and column before it. Those stamps are drawn first.
bool OilPastel::NearKept(int x, int y) {
  const int left = x - stamp_->HalfWidth(), top = y - stamp_->HalfHeight();
  const int x0 = left - 1, y0 = top - 1, x1 = left + stamp_->Width() - 1, y1 = top + stamp_->Height() - 1;
  if (!ForKeptMeeting(x0, y0, x1, y1, [](KeptStamp&) {})) return false;
  DrawKeptMeeting(x0, y0, x1, y1);
  return true;
}

// Calls visit for each stamp kept in this batch whose square meets columns x0..x1 and rows
// y0..y1; whether there was one. The cells rule out most tests at once.
template <typename Visit>
bool OilPastel::ForKeptMeeting(int x0, int y0, int x1, int y1, Visit&& visit) {
  if (kept_.empty() || !keptCells_.Any(x0, y0, x1, y1)) return false;
  bool met = false;
  keptBlocks_.ForEach(x0, y0, x1, y1, kept_, [&](int i) {
    KeptStamp& k = kept_[i];
    if (k.x0 <= x1 && x0 <= k.x1 && k.y0 <= y1 && y0 <= k.y1) {
      met = true;
      visit(k);
    }
  });
  return met;
}

// Draws the waiting stamps whose squares meet columns x0..x1 and rows y0..y1. Waiting stamps
// never meet one another (a stamp meeting a kept one is scored again after that one is
// drawn), so each can be drawn whenever it is needed.
void OilPastel::DrawKeptMeeting(int x0, int y0, int x1, int y1) {
  ForKeptMeeting(x0, y0, x1, y1, [&](KeptStamp& k) {
    if (k.waiting) DrawKept(k);
  });
}

void OilPastel::DrawKept(KeptStamp& k) {
  DrawInPlace(*k.waiting, k.x0, k.y0, k.mean);
  k.waiting = nullptr;
}

// The stamps still waiting, side by side: none meets another.
void OilPastel::DrawWaitingStamps() {
  std::erase_if(waiting_, [&](int i) { return !kept_[i].waiting; });
  if (waiting_.size() == 1) DrawKept(kept_[waiting_.front()]);
  if (waiting_.size() > 1) {
    const std::size_t pixels = std::max<std::size_t>(kept_[waiting_.front()].waiting->Scored().size(), 1);
    crew_.For(static_cast<int>(waiting_.size()), static_cast<int>(std::max<std::size_t>(1, kDrawnPerRange / pixels)),
              [&](int begin, int end) {
                for (int i = begin; i < end; ++i) {
                  if (i + kDrawnAhead < end) {
                    const KeptStamp& n = kept_[waiting_[i + kDrawnAhead]];
                    PrefetchSquare(n.x0 + stamp_->HalfWidth(), n.y0 + stamp_->HalfHeight(), true);
                  }
                  DrawKept(kept_[waiting_[i]]);
                }
              });
  }
  waiting_.clear();
  retired_.clear();
}

// A kept stamp: its square is noted, and one inside the picture waits to be drawn.
void OilPastel::MarkKept(int x, int y, const int mean[3], bool drawn) {
  const int left = x - stamp_->HalfWidth(), top = y - stamp_->HalfHeight();
  KeptStamp k{left,
              top,
              left + stamp_->Width() - 1,
              top + stamp_->Height() - 1,
              drawn ? nullptr : stamp_.get(),
              {mean[0], mean[1], mean[2]}};
  keptCells_.Mark(k.x0, k.y0, k.x1, k.y1);
  MarkStale(k.x0, k.y0, k.x1, k.y1);
  kept_.push_back(k);
  keptBlocks_.Add(static_cast<int>(kept_.size()) - 1, k.x0, k.y0, k.x1, k.y1);
  if (!drawn) waiting_.push_back(static_cast<int>(kept_.size()) - 1);
}

// The stamps land at random places of a large picture, so each one starts by waiting for
// memory: the rows of attempts ahead are fetched while one is scored. A long row needs only its
// beginning asked for: the processor's own fetching follows a row read from its start. The
// compiler sees no effect in a routine that only asks for memory and drops its calls, unless it
// is kept out of its analysis of the callers.
__attribute__((noipa)) void OilPastel::PrefetchSquare(int x, int y, bool forWriting) const {
  const int hw = stamp_->HalfWidth(), hh = stamp_->HalfHeight();
  const int x0 = std::max(0, x - hw), x1 = std::min(w_, x + hw + 1);
  const int y0 = std::max(0, y - hh), y1 = std::min(h_, y + hh + 1);
  if (x0 >= x1) return;
  const int begin = kPairStep * x0, end = kPairStep * x1;
  const int asked = std::min(end, begin + kRowBytesAsked);
  for (int r = y0; r < y1; ++r) {
    const std::uint8_t* row = pairRows_[r];
    if (forWriting)
      PrefetchSpanForWriting(row + begin, asked - begin);
    else
      PrefetchSpan(row + begin, asked - begin);
  }
}

// A fresh stroke at a size, turned by a random angle; the turn's centre is copied back into
// the stamp.
StampBuild OilPastel::BuildStamp(int size) {
  const int angle = Random(360);
  QuietMessages quiet(ctx_.Application);
  BatchServices turnFlags;
  EffectContext turnCtx{ctx_.Form1, ctx_.Form4, turnFlags, ctx_.Repository, quiet};
  if (size != madeSize_) {
    madeAt_.clear();
    madeAt_.resize(360);
    madeSize_ = size;
  }
  if (const std::unique_ptr<StampBuild>& made = madeAt_[angle]) {
    // The turn's progress still comes in its place.
    RotateKeepingSizePolls(turnCtx, size, size, angle);
    return *made;
  }
  StampBuild build;
  build.s = Bitmap(size, size);
  Bitmap& pencil = ctx_.Form1.PencilImage();
  Make24Bit(pencil);
  ResampleBilinear(pencil, build.s);
  RotateKeepingSize(turnCtx, build.s, build.p, angle);
  // Only a failed turn (out of memory) raises these; the run then ends as cancelled.
  if (turnFlags.CancelRequested) ctx_.Form2.CancelRequested = true;
  if (turnFlags.BatchCancelled) ctx_.Form2.BatchCancelled = true;
  Bitmap& s = build.s;
  Bitmap& p = build.p;
  const int sw = s.Width(), sh = s.Height(), pw = p.Width(), ph = p.Height();
  s.canvas().CopyRect({0, 0, sw - 1, sh - 1}, p, {(pw - sw) >> 1, (ph - sh) >> 1, (pw + sw) >> 1, (ph + sh) >> 1});
  p.SetSize(sw, sh);
  build.stamp.Collect(s, pairStride_, p.Stride());
  if (!turnFlags.CancelRequested) madeAt_[angle] = std::make_unique<StampBuild>(build);
  return build;
}

// The stamp's turn leaves its picture in the patch, whatever the attempts before left there.
void OilPastel::AdoptStamp(StampBuild&& build) {
  s_ = std::move(build.s);
  p_ = std::move(build.p);
  if (!waiting_.empty()) retired_.push_back(std::move(stamp_));
  stamp_ = std::make_unique<Stamp>(std::move(build.stamp));
  pRows_ = RowsOf(p_);
  patchHeld_ = true;
  edgePending_ = false;
}

// Most stamps lie wholly inside the pixels that count (1..w - 2, 1..h - 2), and then so does
// the window the patch is copied from.
bool OilPastel::Interior(int left, int top) const {
  return left >= 1 && top >= 1 && left + stamp_->Width() <= w_ - 1 && top + stamp_->Height() <= h_ - 1;
}

// The patch is the drawing under the stamp with the pastel laid over it, so its error is
// measured straight from the drawing: the patch itself is needed only for a stamp that is kept.
// Every pixel that counts has its window pixel inside the picture. The error after the stamp
// only grows, so the walk stops once it cannot be below the limit.
StampScore OilPastel::Score(const Stamp& stamp, int x, int y) const {
  const int left = x - stamp.HalfWidth(), top = y - stamp.HalfHeight();
  const std::ptrdiff_t corner = static_cast<std::ptrdiff_t>(top) * pairStride_ + kPairStep * left;
  if (Interior(left, top)) {
    if (stamp.HasRows()) return ScoreByRows(stamp, corner);
    return ScoreOver(stamp.Scored(), corner, [](const ScoredPixel&) { return true; });
  }
  // A stamp pixel (c, r) counts where left + c lies in 1..w - 2 and top + r in 1..h - 2.
  return ScoreOver(stamp.Pixels(), corner, [&](const StampPixel& sp) {
    const int tx = left + sp.c, ty = top + sp.r;
    return tx > 0 && tx < w_ - 1 && ty > 0 && ty < h_ - 1;
  });
}

template <typename Pixel, typename Counts>
StampScore OilPastel::ScoreOver(const std::vector<Pixel>& pixels, std::ptrdiff_t corner, Counts counts) const {
  // Offsets from the corner are taken only for pixels inside the picture.
  const std::uint8_t* srcBits = pair_.Data();
  const std::uint8_t* dstBits = srcBits + kDrawing;

  // The mean source colour under the stamp, and the error of the drawing there so far.
  int sum[3] = {0, 0, 0}, count = 0;
  std::uint32_t e1 = 0;
  for (const Pixel& sp : pixels) {
    if (!counts(sp)) continue;
    const std::uint8_t* s = srcBits + (corner + sp.pictureOffset);
    sum[0] += s[0];
    sum[1] += s[1];
    sum[2] += s[2];
    ++count;
    if (sp.before) {
      const std::uint8_t* d = dstBits + (corner + sp.pictureOffset);
      e1 += static_cast<std::uint32_t>(std::abs(s[0] - d[0]) + std::abs(s[1] - d[1]) + std::abs(s[2] - d[2]));
    }
  }
  StampScore score;
  if (count > 0)
    for (int k = 0; k < 3; ++k) score.mean[k] = sum[k] / count;

  const std::int64_t limit = static_cast<std::int64_t>(e1 >> 10) * accept_;
  std::uint32_t e2 = 0;
  for (const Pixel& sp : pixels) {
    if (!counts(sp)) continue;
    const std::uint8_t* s = srcBits + (corner + sp.pictureOffset);
    const std::uint8_t* d = dstBits + (corner + sp.windowOffset);
    int p[3] = {d[0], d[1], d[2]};
    if (sp.blended)
      for (int k = 0; k < 3; ++k) p[k] = Tint(sp.a, p[k], score.mean[k]);
    e2 += static_cast<std::uint32_t>(std::abs(s[0] - p[0]) + std::abs(s[1] - p[1]) + std::abs(s[2] - p[2]));
    if (static_cast<std::int64_t>(e2) >= limit) return score;
  }
  score.keep = static_cast<std::int64_t>(e2) < limit;
  return score;
}

// ScoreOver's score of a stamp inside the picture, row by row. The stretches' bytes past a row's
// last pixel are masked out; they lie within the picture, whose every row a stamp inside it is
// followed by.
StampScore OilPastel::ScoreByRows(const Stamp& stamp, std::ptrdiff_t corner) const {
  const StampRows& st = stamp.Rows();
  const std::uint8_t* at = pair_.Data() + corner;
  int sum[3] = {0, 0, 0}, e1 = 0;
  auto difference = [](const std::uint8_t* s, int p0, int p1, int p2) {
    return std::abs(s[0] - p0) + std::abs(s[1] - p1) + std::abs(s[2] - p2);
  };
  for (const ScoredPixel& sp : st.alone) {
    const std::uint8_t* s = at + sp.pictureOffset;
    for (int k = 0; k < 3; ++k) sum[k] += s[k];
    // Column 0 lies on the ring: counted before, never blended.
    if (sp.before) e1 += difference(s, s[kDrawing], s[kDrawing + 1], s[kDrawing + 2]);
  }
  SumUnderStamp(st, at, sum, e1);
  StampScore score;
  const int count = static_cast<int>(stamp.Scored().size());
  if (count > 0)
    for (int k = 0; k < 3; ++k) score.mean[k] = sum[k] / count;
  const std::int64_t limit = static_cast<std::int64_t>(static_cast<std::uint32_t>(e1) >> 10) * accept_;
  int e2 = 0;
  for (const ScoredPixel& sp : st.alone) {
    const std::uint8_t* d = at + sp.windowOffset + kDrawing;
    e2 += difference(at + sp.pictureOffset, d[0], d[1], d[2]);
  }
  if (e2 < limit) e2 = ErrorAfterStamp(st, at, MeanOverStretch(score.mean, st.longest), limit, e2);
  score.keep = e2 < limit;
  return score;
}

// A kept stamp inside the picture waits to be drawn; one at the edge is drawn at once.
void OilPastel::TryStamp(int x, int y, const StampScore& score) {
  const int left = x - stamp_->HalfWidth(), top = y - stamp_->HalfHeight();
  if (Interior(left, top)) {
    edgePending_ = false;
    pendingLeft_ = left;
    pendingTop_ = top;
    std::copy(score.mean, score.mean + 3, pendingMean_);
    // A stamp drawn inside the picture leaves in its square what its patch holds.
    pendingDrawn_ = score.keep;
    patchHeld_ = false;
    if (!score.keep) return;
    const bool inPlace = stamp_->PlainColumns() || stamp_->ShiftedColumns();
    if (!inPlace) DrawInPlace(*stamp_, left, top, score.mean);
    MarkKept(x, y, score.mean, !inPlace);
    return;
  }
  // A window reaching past the picture copies only what lies inside: the rest of the patch
  // carries over from the attempt before.
  if (edgePending_) LayEdgePatch(edgeLeft_, edgeTop_, edgeMean_, false);
  edgePending_ = !score.keep;
  if (edgePending_) {
    edgeLeft_ = left;
    edgeTop_ = top;
    std::copy(score.mean, score.mean + 3, edgeMean_);
    return;
  }
  LayEdgePatch(left, top, score.mean, true);
  DrawPatch(left, top);
  MarkKept(x, y, score.mean, true);
}

// The patch of an attempt at the edge, on what the attempt before left. Its rows are asked for
// while that patch is made.
void OilPastel::LayEdgePatch(int left, int top, const int mean[3], bool drawn) {
  PrefetchSquare(left + stamp_->HalfWidth(), top + stamp_->HalfHeight(), drawn);
  HoldPatch(left, top);
  DrawKeptMeeting(left, top, left + stamp_->Width() - 1, top + stamp_->Height() - 1);
  LayPatch(left, top, mean);
}

// Laying the patch and drawing it back in one pass over the drawing: an even side tints the
// square where it lies, an odd one first moves the square by a pixel right and down (its
// first row and column twice), from the bottom row up so that every row is moved before it
// is overwritten.
void OilPastel::DrawInPlace(const Stamp& stamp, int left, int top, const int mean[3]) {
  const int pw = stamp.Width(), ph = stamp.Height();
  if (stamp.ShiftedColumns()) {
    // Right to left, so that a row moved within itself reads each pixel before it is written.
    for (int r = ph - 1; r >= 0; --r) {
      const std::uint8_t* from = Drawn(left, top + stamp.RowFrom(r));
      std::uint8_t* to = Drawn(left, top + r);
      if (from != to) {
        MoveDrawingRight(from - kDrawing, to - kDrawing, pw);
        continue;
      }
      for (int c = pw - 1; c >= 1; --c) std::memcpy(to + kPairStep * c, from + kPairStep * (c - 1), 3);
    }
  } else if (!stamp.PlainColumns()) {
    // Only the current stamp has its patch.
    LayPatch(left, top, mean);
    DrawPatch(left, top);
    return;
  }
  std::uint8_t* corner = Drawn(left, top);
  for (const ScoredPixel& sp : stamp.Scored()) {
    if (!sp.blended) continue;
    std::uint8_t* d = corner + sp.pictureOffset;
    for (int k = 0; k < 3; ++k) d[k] = Tint(sp.a, d[k], mean[k]);
  }
}

// Makes the patch the pending attempt left where the window at (left, top) reaches past the
// picture: the patch laid there next keeps only those pixels of it.
void OilPastel::HoldPatch(int left, int top) {
  if (patchHeld_) return;
  const int pw = stamp_->Width(), ph = stamp_->Height();
  DrawKeptMeeting(pendingLeft_, pendingTop_, pendingLeft_ + pw - 1, pendingTop_ + ph - 1);
  const auto [c0, c1] = ColumnsInside(left);
  auto hold = [&](int r, int c) {
    std::uint8_t* to = pRows_[r] + 3 * c;
    if (pendingDrawn_) {
      std::memcpy(to, Drawn(pendingLeft_ + c, pendingTop_ + r), 3);
      return;
    }
    // The pending window lies inside the picture, its patch laid over it.
    std::memcpy(to, Drawn(pendingLeft_ + stamp_->ColumnFrom(c), pendingTop_ + stamp_->RowFrom(r)), 3);
    const int a = s_.ScanLine(r)[3 * c + 2];
    if (a < kStrokeLevel && InsideRing(c, r, pw, ph))
      for (int k = 0; k < 3; ++k) to[k] = Tint(a, to[k], pendingMean_[k]);
  };
  for (int r = 0; r < ph; ++r) {
    const int sy = top + stamp_->RowFrom(r);
    if (sy < 0 || sy >= h_) {
      for (int c = 0; c < pw; ++c) hold(r, c);
      continue;
    }
    for (int c = 0; c < c0; ++c) hold(r, c);
    for (int c = c1; c < pw; ++c) hold(r, c);
  }
  patchHeld_ = true;
}

// The patch: the drawing under the stamp, where the window lies in the picture, with the
// pastel laid over it. What lies outside keeps what the patch held before.
void OilPastel::LayPatch(int left, int top, const int mean[3]) {
  const int ph = stamp_->Height();
  const auto [c0, c1] = ColumnsInside(left);
  for (int r = 0; r < ph; ++r) {
    const int sy = top + stamp_->RowFrom(r);
    if (sy < 0 || sy >= h_ || c0 >= c1) continue;
    const std::uint8_t* row = pairRows_[sy];
    std::uint8_t* to = pRows_[r];
    if (stamp_->PlainColumns()) {
      TakeDrawing(row + kPairStep * (left + c0), to + 3 * c0, c1 - c0);
      continue;
    }
    if (stamp_->ShiftedColumns()) {
      // Column 0 and column 1 both come from the window's first.
      if (c0 == 0) std::memcpy(to, row + kPairStep * left + kDrawing, 3);
      const int b = std::max(c0, 1);
      if (b < c1) TakeDrawing(row + kPairStep * (left + b - 1), to + 3 * b, c1 - b);
      continue;
    }
    for (int c = c0; c < c1; ++c)
      std::memcpy(to + 3 * c, row + kPairStep * (left + stamp_->ColumnFrom(c)) + kDrawing, 3);
  }
  std::uint8_t* patch = p_.Bits();
  for (const StampPixel& sp : stamp_->Pixels()) {
    if (!sp.blended) continue;
    std::uint8_t* p = patch + sp.patchOffset;
    for (int k = 0; k < 3; ++k) p[k] = Tint(sp.a, p[k], mean[k]);
  }
}

// The patch's columns c0..c1 - 1 whose window columns lie in the picture, for a window at
// `left` (the columns a patch is copied from only grow).
std::pair<int, int> OilPastel::ColumnsInside(int left) const {
  const int pw = stamp_->Width();
  int c0 = 0, c1 = pw;
  while (c0 < pw && left + stamp_->ColumnFrom(c0) < 0) ++c0;
  while (c1 > c0 && left + stamp_->ColumnFrom(c1 - 1) >= w_) --c1;
  return {c0, c1};
}

// The pair picture begins with the source and the paper.
void OilPastel::PairUp() {
  pairStride_ = static_cast<std::ptrdiff_t>(kPairStep) * w_;
  const std::size_t bytes = static_cast<std::size_t>(pairStride_) * static_cast<std::size_t>(h_);
  std::uint8_t* bits = pair_.Allocate(bytes);
  // Stamps land at random places, each of their rows a picture's width from the last.
  PreferLargePages(bits, bytes);
  pairRows_.resize(h_);
  for (int y = 0; y < h_; ++y) pairRows_[y] = bits + y * pairStride_;
  differs_ = DifferBits(w_, h_);
  ParallelFor(h_, RowGrain(w_), [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const std::uint8_t* s = src_.ScanLine(y);
      const std::uint8_t* d = dst_.ScanLine(y);
      std::uint8_t* p = pairRows_[y];
      for (int x = 0; x < w_; ++x) {
        std::memcpy(p + kPairStep * x, s + 3 * x, 3);
        std::memcpy(p + kPairStep * x + kDrawing, d + 3 * x, 3);
      }
    }
    differs_.Look(pairRows_, colourTol_, 0, begin, w_ - 1, end - 1);
  });
}

// Copies the drawing out of the pair picture into Dst.
void OilPastel::CopyDrawingOut() {
  ParallelFor(h_, RowGrain(w_), [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const std::uint8_t* p = pairRows_[y] + kDrawing;
      std::uint8_t* d = dst_.ScanLine(y);
      for (int x = 0; x < w_; ++x) std::memcpy(d + 3 * x, p + kPairStep * x, 3);
    }
  });
}

// The patch drawn with its top left corner at (left, top), clipped to the picture.
void OilPastel::DrawPatch(int left, int top) {
  const int c0 = std::max(0, -left), c1 = std::min(p_.Width(), w_ - left);
  const int r0 = std::max(0, -top), r1 = std::min(p_.Height(), h_ - top);
  for (int r = r0; r < r1; ++r) {
    std::uint8_t* to = Drawn(left + c0, top + r);
    for (int c = c0; c < c1; ++c) std::memcpy(to + kPairStep * (c - c0), pRows_[r] + 3 * c, 3);
  }
}

// Darkens the outline's edges and the places where the drawing still differs from the source.
void OilPastel::Outline(const Bitmap& outline) { DarkenAlongOutline(dst_, src_, outline, ctx_.TB(3)); }

}  // namespace

std::int64_t OilPastelBudget(int width, int height, int tb1, int tb2, int tb5) {
  std::int64_t budget = static_cast<std::int64_t>(width) * height / 2 * tb5;
  // tb1 is at most tb2 once the run has lowered it; the guard keeps a divisor of at least 1.
  budget = budget / std::max(1, (tb2 - tb1) / 100 + 1) * 2;
  return std::min(budget, kBudgetCap);
}

void OilPastelStrokes(EffectContext& ctx, Bitmap& src, Bitmap& dst) {
  // Below about a megapixel one thread is ahead: most batches end early at a kept stamp that a
  // later attempt meets (measured, 8 threads against 1: 1 MP 830 to 845 against 520 to 550 ms;
  // about even at 2 MP, and at 4 MP eight threads take 1.7 to 2.2 s against 3.4 to 3.9).
  const CallingThreadAlone alone(WorkAlone(src.Width(), src.Height(), kStampBatchesSideBySide));
  OilPastel(ctx, src, dst).Run();
}

}  // namespace limnara
