#pragma once
// The mark a brush leaves on the painting, and how a stroke with it is weighed: whether it
// brings the painting closer to the picture, and the mean colour it paints with.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/bitmap.h"
#include "gfx/prefetch.h"

namespace limnara {

// Brush pixels at or above this red level lie outside the mark.
constexpr int kOutsideMark = 250;

// Asks for bytes offset .. offset + bytes - 1 from both the picture's and the painting's centre.
inline void PrefetchBoth(const std::uint8_t* srcCentre, const std::uint8_t* dstCentre, std::ptrdiff_t offset,
                         std::ptrdiff_t bytes) {
  const std::ptrdiff_t last = offset + bytes - 1;
  for (std::ptrdiff_t at = offset; at < last; at += kCacheLineBytes) {
    PrefetchLine(srcCentre + at);
    PrefetchLine(dstCentre + at);
  }
  PrefetchLine(srcCentre + last);
  PrefetchLine(dstCentre + last);
}

// A run of neighbouring mark pixels of one brush row, all painted or all left as they are
// (the outermost ring of the square gets no paint). Walking the mark run by run reads the
// picture and the painting a row of bytes at a time.
struct MarkRun {
  int bx;
  int by;
  int length;
  bool paint;
  std::ptrdiff_t offset;  // of the first pixel, from the pixel the square is centred on
  std::size_t byte;       // of the first pixel's first channel in the mark's level bytes

  // The runs lie on rows far apart: asking for the bytes of a run a few ahead of the one
  // being read hides most of the wait for them.
  void Prefetch(const std::uint8_t* srcCentre, const std::uint8_t* dstCentre) const {
    PrefetchBoth(srcCentre, dstCentre, offset, length * 3);
  }
};

// A mark row's bytes are scored in pieces of this many, whole pieces from the row's first
// mark pixel on: the brushes' rows hold a few short runs each, and a row read as one stretch
// of whole pieces takes a few wide vector steps where its runs took a call and a byte loop
// each.
constexpr int kPiece = 16;

// A row of the mark as one stretch of bytes, from its first mark pixel to its last, rounded up
// to whole pieces.
struct MarkRow {
  int pieces;
  std::ptrdiff_t offset;  // of the first byte, from the pixel the square is centred on
  std::size_t at;         // of the first byte in the mark's stretch bytes

  void Prefetch(const std::uint8_t* srcCentre, const std::uint8_t* dstCentre) const {
    PrefetchBoth(srcCentre, dstCentre, offset, static_cast<std::ptrdiff_t>(pieces) * kPiece);
  }
};

// Where a mark row lies in the brush, for the scores at the picture's border (apart from the
// rows, whose walk inside the picture reads nothing else).
struct MarkRowSpan {
  int by, firstBx, lastBx;  // the brush row, and its first and last mark pixel's columns
  int pixels;
  std::size_t firstRun, endRun;  // the row's runs
};

// The mark's pixels: those of the brush whose red level is below kOutsideMark, row by row
// by rising column. Each pixel's level is kept once per colour channel, as is its complement
// (what the mean colour weighs), so a run's bytes blend channel by channel.
//
// The same pixels as whole rows of bytes: `inMark` is all ones on every byte of a mark pixel
// and zero elsewhere (between the runs and past the last), `blue`, `green` and `red` the same
// on one channel only; `weight` and `rest` are what the painting's and the colour's bytes are
// multiplied by: the level and its complement where the mark paints, 256 and 0 where it only
// scores (the outermost ring), 0 and 0 off the mark.
struct Mark {
  std::vector<MarkRun> runs;
  std::vector<std::uint8_t> level;
  std::vector<std::uint8_t> rest;  // 255 - level
  std::vector<MarkRow> rows;
  std::vector<MarkRowSpan> spans;  // one a row
  std::vector<std::uint8_t> inMark, blue, green, red;
  std::vector<std::uint16_t> rowWeight, rowRest;
  std::size_t pixels = 0;
  int width = 0;
  int half = 0;  // the square's half side: the mark is centred on the pixel at (half, half)
  // Whether every row fits the scores' masks (rows of a huge brush do not).
  bool rowsFit = true;
};

// The mark of a square brush picture (its red bytes), for pictures whose rows lie `stride`
// bytes apart.
Mark CollectMark(const Bitmap& brush, std::ptrdiff_t stride);

// The part of a run of a mark centred at (x, y) that lies in the columns and rows
// [lo, hiX] x [lo, hiY]: its first pixel and length, or a length of 0.
struct Clipped {
  int skip;
  int length;
};
inline Clipped ClipRun(const MarkRun& r, int x, int y, int half, int lo, int hiX, int hiY) {
  const int sy = y + r.by - half;
  if (sy < lo || sy > hiY) return {0, 0};
  const int sx = x + r.bx - half;
  const int skip = std::max(0, lo - sx);
  const int end = std::min(r.length, hiX - sx + 1);
  return {skip, std::max(0, end - skip)};
}

// What a mark at a position would do: whether it brings the painting closer to the picture,
// and the colour it paints with.
struct MarkOutcome {
  bool paint = false;
  int mR = 0, mG = 0, mB = 0;
};

// The scores of marks on a picture and its painting (rows of the same size and stride). A
// mark's outcome reads the painting only inside the mark's square.
class MarkScores {
 public:
  MarkScores(const std::vector<const std::uint8_t*>& srcRows, const std::vector<std::uint8_t*>& dstRows, int width,
             int height, int precision);

  // The outcome of the mark centred at (x, y): the mean colour of the picture under the mark
  // (off the picture's border), and whether the painting with that colour laid over it comes
  // closer to the picture by the precision's margin. `firstLevel` scores against a fixed
  // base instead of the penalty.
  MarkOutcome Score(const Mark& mark, int x, int y, bool firstLevel) const;
  // The same outcome, always walked run by run.
  MarkOutcome ScoreByRuns(const Mark& mark, int x, int y, bool firstLevel) const;
  // Asks for the bytes of the first rows of a mark that is to be scored next.
  void PrefetchStart(const Mark& mark, int x, int y) const;

 private:
  // Run by run, or at the picture's border with `wholeRows`: there the rows that lie wholly
  // where the scores look as stretches, the others run by run.
  MarkOutcome ScoreWalk(const Mark& mark, int x, int y, bool firstLevel, bool wholeRows) const;
  // Whether all of a row's mark pixels of a mark centred at (x, y) lie where the scores look.
  bool RowScoredWhole(const Mark& mark, const MarkRowSpan& span, int x, int y) const;

  const std::vector<const std::uint8_t*>& srcRows_;
  const std::vector<std::uint8_t*>& dstRows_;
  int width_, height_, precision_, gain_;
};

// Lays the mark's colour over the painting where the mark paints (all but its outermost
// ring), clipped to the painting.
void PaintMark(const Mark& mark, const std::vector<std::uint8_t*>& dstRows, int width, int height, int x, int y,
               const MarkOutcome& outcome);

}  // namespace limnara
