#include "painting/brush_mark.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "gfx/byte_sums.h"
#include "gfx/wide_lanes.h"

namespace limnara {

namespace {

// How many runs or rows ahead of the one being scored the painting's and the picture's bytes
// are asked for.
constexpr std::size_t kRunsAhead = 8;

LIMNARA_WIDE_LANES_ROUTINE(int, SumOfDifferences,
                           (const std::uint8_t* __restrict s, const std::uint8_t* __restrict d, int bytes)) {
  int sum = 0;
  for (int i = 0; i < bytes; ++i) sum += std::abs(s[i] - d[i]);
  return sum;
}

// The differences from the picture of the painting with the mark's colour laid over the run:
// each channel (painting x level + colour x (255 - level)) >> 8, which stays within 16 bits.
LIMNARA_WIDE_LANES_ROUTINE(int, SumOfBlendedDifferences,
                           (const std::uint8_t* __restrict s, const std::uint8_t* __restrict d,
                            const std::uint8_t* __restrict level, const std::uint8_t* __restrict rest,
                            const std::uint8_t* __restrict colour, int bytes)) {
  int sum = 0;
  for (int i = 0; i < bytes; ++i) {
    const std::uint16_t v =
        static_cast<std::uint16_t>((d[i] * level[i] + colour[i] * rest[i]) >> 8);
    sum += std::abs(s[i] - v);
  }
  return sum;
}

// The mark's colour laid over a run of the painting, as SumOfBlendedDifferences weighs it.
LIMNARA_WIDE_LANES_ROUTINE(void, BlendRun,
                           (std::uint8_t* __restrict d, const std::uint8_t* __restrict level,
                            const std::uint8_t* __restrict rest, const std::uint8_t* __restrict colour, int bytes)) {
  for (int i = 0; i < bytes; ++i)
    d[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>((d[i] * level[i] + colour[i] * rest[i]) >> 8));
}

// Zero bytes to sum against: a sum of bytes written as their differences from zero takes the
// same wide vector steps as the differences themselves, eight bytes summed in one.
constexpr std::array<std::uint8_t, 4096> kZeroBytes{};

// Over the rows of a mark whose pixels all lie where the scores look: the sums of the
// picture's bytes of each colour channel and the sum of the differences between picture and
// painting. The last piece of a row may reach past the picture's row into the next, its bytes
// there left out by the masks.
[[gnu::always_inline]] inline void SumOverRow(const Mark& mark, const MarkRow& row, const std::uint8_t* srcCentre,
                                              const std::uint8_t* dstCentre, int& b, int& g, int& r, int& sum) {
  const std::uint8_t* __restrict zero = kZeroBytes.data();
  const std::uint8_t* __restrict s = srcCentre + row.offset;
  const std::uint8_t* __restrict d = dstCentre + row.offset;
  const std::uint8_t* __restrict in = mark.inMark.data() + row.at;
  const std::uint8_t* __restrict xb = mark.blue.data() + row.at;
  const std::uint8_t* __restrict xg = mark.green.data() + row.at;
  const std::uint8_t* __restrict xr = mark.red.data() + row.at;
  const int bytes = row.pieces * kPiece;
  for (int i = 0; i < bytes; ++i) {
    b += std::abs((s[i] & xb[i]) - zero[i]);
    g += std::abs((s[i] & xg[i]) - zero[i]);
    r += std::abs((s[i] & xr[i]) - zero[i]);
    sum += std::abs((s[i] & in[i]) - (d[i] & in[i]));
  }
}

LIMNARA_WIDE_LANES_ROUTINE(int, SumOverMarkRows,
                           (const Mark& mark, const std::uint8_t* srcCentre, const std::uint8_t* dstCentre,
                            std::size_t ahead, int& sumB, int& sumG, int& sumR)) {
  int b = 0, g = 0, r = 0, sum = 0;
  const std::size_t rows = mark.rows.size();
  for (std::size_t k = 0; k < rows; ++k) {
    if (k + ahead < rows) mark.rows[k + ahead].Prefetch(srcCentre, dstCentre);
    SumOverRow(mark, mark.rows[k], srcCentre, dstCentre, b, g, r, sum);
  }
  sumB += b;
  sumG += g;
  sumR += r;
  return sum;
}

// One row of SumOverMarkRows.
LIMNARA_WIDE_LANES_ROUTINE(int, SumOverMarkRow,
                           (const Mark& mark, const MarkRow& row, const std::uint8_t* srcCentre,
                            const std::uint8_t* dstCentre, int& sumB, int& sumG, int& sumR)) {
  int b = 0, g = 0, r = 0, sum = 0;
  SumOverRow(mark, row, srcCentre, dstCentre, b, g, r, sum);
  sumB += b;
  sumG += g;
  sumR += r;
  return sum;
}

// One row of SumOverMarkRowsBlended.
LIMNARA_WIDE_LANES_ROUTINE(int, SumOverMarkRowBlended,
                           (const Mark& mark, const MarkRow& row, const std::uint8_t* srcCentre,
                            const std::uint8_t* dstCentre, const std::uint16_t* colour)) {
  return SumOfDifferencesFromBlend(srcCentre + row.offset, dstCentre + row.offset, mark.inMark.data() + row.at,
                                   mark.rowWeight.data() + row.at, mark.rowRest.data() + row.at, colour,
                                   row.pieces * kPiece);
}

// Over the same rows, the differences from the picture of the painting with the mark's colour
// laid over it (each byte (painting x weight + colour x rest) >> 8, within 16 bits), until
// they reach `limit`. `colour` holds the colour's three channels over a row, repeated.
LIMNARA_WIDE_LANES_ROUTINE(int, SumOverMarkRowsBlended,
                           (const Mark& mark, const std::uint8_t* srcCentre, const std::uint8_t* dstCentre,
                            const std::uint16_t* colour, int limit)) {
  int after = 0;
  for (const MarkRow& row : mark.rows) {
    after += SumOfDifferencesFromBlend(srcCentre + row.offset, dstCentre + row.offset, mark.inMark.data() + row.at,
                                       mark.rowWeight.data() + row.at, mark.rowRest.data() + row.at, colour,
                                       row.pieces * kPiece);
    if (after >= limit) break;
  }
  return after;
}

// The mark's colour repeated channel by channel over `bytes` values (whole pixels; a last
// part of a pixel stays as it is). Each thread keeps its own row, refilled for every stroke.
template <class T>
const T* RepeatedColour(const MarkOutcome& o, std::size_t bytes) {
  thread_local std::vector<T> row;
  row.resize(bytes);
  for (std::size_t i = 0; i + 3 <= row.size(); i += 3) {
    row[i] = static_cast<T>(o.mB);
    row[i + 1] = static_cast<T>(o.mG);
    row[i + 2] = static_cast<T>(o.mR);
  }
  return row.data();
}

// The colour over a brush row.
const std::uint8_t* ColourRow(const Mark& mark, const MarkOutcome& o) {
  return RepeatedColour<std::uint8_t>(o, static_cast<std::size_t>(std::max(mark.width, 0)) * 3);
}

// The same colour in 16-bit values over a brush row and a piece beyond.
const std::uint16_t* WideColourRow(const Mark& mark, const MarkOutcome& o) {
  return RepeatedColour<std::uint16_t>(o, static_cast<std::size_t>(std::max(mark.width, 0)) * 3 + kPiece);
}

// The mean colour of n pixels from their channel sums, black where there are none.
MarkOutcome MeanColour(int sumB, int sumG, int sumR, int n) {
  MarkOutcome o;
  if (n > 0) {
    o.mR = sumR / n;
    o.mG = sumG / n;
    o.mB = sumB / n;
  }
  return o;
}

// A run's part, clipped to c, of the channel sums, the pixels counted and the score before the
// stroke.
void AddRunBefore(const MarkRun& r, const Clipped& c, const std::uint8_t* srcCentre, const std::uint8_t* dstCentre,
                  int& sumB, int& sumG, int& sumR, int& n, int& before) {
  const std::ptrdiff_t at = r.offset + c.skip * 3;
  AddChannelSums(srcCentre + at, c.length, sumB, sumG, sumR);
  n += c.length;
  before += SumOfDifferences(srcCentre + at, dstCentre + at, c.length * 3);
}

// A run's part, clipped to c, of the score after the stroke.
int RunAfter(const Mark& mark, const MarkRun& r, const Clipped& c, const std::uint8_t* srcCentre,
             const std::uint8_t* dstCentre, const std::uint8_t* colour) {
  const std::ptrdiff_t at = r.offset + c.skip * 3;
  const std::size_t byte = r.byte + static_cast<std::size_t>(c.skip) * 3;
  if (r.paint)
    return SumOfBlendedDifferences(srcCentre + at, dstCentre + at, mark.level.data() + byte, mark.rest.data() + byte,
                                   colour, c.length * 3);
  return SumOfDifferences(srcCentre + at, dstCentre + at, c.length * 3);
}

}  // namespace

Mark CollectMark(const Bitmap& brush, std::ptrdiff_t stride) {
  const int half = brush.Width() / 2;
  Mark mark;
  mark.width = brush.Width();
  mark.half = half;
  const std::size_t area = static_cast<std::size_t>(brush.Width()) * static_cast<std::size_t>(brush.Height());
  mark.level.reserve(area * 3);
  mark.rest.reserve(area * 3);
  const int last = brush.Width() - 2;
  for (int by = 0; by < brush.Height(); ++by) {
    const std::uint8_t* row = brush.ScanLine(by);
    const bool paintedRow = by >= 1 && by <= last;
    for (int bx = 0; bx < brush.Width();) {
      if (row[bx * 3 + 2] >= kOutsideMark) {
        ++bx;
        continue;
      }
      const bool paint = paintedRow && bx >= 1 && bx <= last;
      MarkRun run{bx, by, 0, paint, (by - half) * stride + (bx - half) * 3, mark.level.size()};
      for (; bx < brush.Width() && row[bx * 3 + 2] < kOutsideMark && (paintedRow && bx >= 1 && bx <= last) == paint;
           ++bx, ++run.length) {
        const std::uint8_t b = row[bx * 3 + 2];
        for (int c = 0; c < 3; ++c) {
          mark.level.push_back(b);
          mark.rest.push_back(static_cast<std::uint8_t>(255 - b));
        }
      }
      mark.pixels += static_cast<std::size_t>(run.length);
      mark.runs.push_back(run);
    }
  }
  // The rows as stretches of whole pieces, from the runs: first where each row lies, then its
  // bytes (the brush changes every few hundred strokes, so this is kept quick).
  std::size_t total = 0;
  for (std::size_t i = 0; i < mark.runs.size();) {
    const MarkRun& first = mark.runs[i];
    std::size_t end = i;
    while (end < mark.runs.size() && mark.runs[end].by == first.by) ++end;
    const MarkRun& lastRun = mark.runs[end - 1];
    const int bytes = (lastRun.bx + lastRun.length - first.bx) * 3;
    int pixels = 0;
    for (std::size_t k = i; k < end; ++k) pixels += mark.runs[k].length;
    const MarkRow row{(bytes + kPiece - 1) / kPiece, first.offset, total};
    mark.spans.push_back({first.by, first.bx, lastRun.bx + lastRun.length - 1, pixels, i, end});
    const std::size_t size = static_cast<std::size_t>(row.pieces) * kPiece;
    if (size > kZeroBytes.size()) mark.rowsFit = false;
    total += size;
    mark.rows.push_back(row);
    i = end;
  }
  mark.inMark.assign(total, 0);
  mark.blue.assign(total, 0);
  mark.green.assign(total, 0);
  mark.red.assign(total, 0);
  mark.rowWeight.assign(total, 0);
  mark.rowRest.assign(total, 0);
  std::size_t k = 0;
  for (std::size_t i = 0; i < mark.runs.size(); ++k) {
    const MarkRun& first = mark.runs[i];
    for (; i < mark.runs.size() && mark.runs[i].by == first.by; ++i) {
      const MarkRun& r = mark.runs[i];
      std::size_t at = mark.rows[k].at + static_cast<std::size_t>(r.bx - first.bx) * 3;
      for (int q = 0; q < r.length; ++q, at += 3) {
        const std::uint8_t b = mark.level[r.byte + static_cast<std::size_t>(q) * 3];
        const std::uint16_t weight = r.paint ? b : 256;
        const std::uint16_t rest = r.paint ? static_cast<std::uint16_t>(255 - b) : 0;
        mark.blue[at] = mark.green[at + 1] = mark.red[at + 2] = 0xFF;
        for (std::size_t c = at; c < at + 3; ++c) {
          mark.inMark[c] = 0xFF;
          mark.rowWeight[c] = weight;
          mark.rowRest[c] = rest;
        }
      }
    }
  }
  return mark;
}

MarkScores::MarkScores(const std::vector<const std::uint8_t*>& srcRows, const std::vector<std::uint8_t*>& dstRows,
                       int width, int height, int precision)
    : srcRows_(srcRows), dstRows_(dstRows), width_(width), height_(height), precision_(precision),
      gain_(precision * 2 + 514) {}

MarkOutcome MarkScores::Score(const Mark& mark, int x, int y, bool firstLevel) const {
  // Where the whole square lies where the scores look (off the picture's border), the mark is
  // scored row by row.
  const int half = mark.half, w = width_, h = height_;
  const int left = x - half, top = y - half;
  if (!mark.rowsFit) return ScoreByRuns(mark, x, y, firstLevel);
  if (left < 1 || top < 1 || left + mark.width > w - 1 || top + mark.width > h - 1)
    return ScoreWalk(mark, x, y, firstLevel, true);
  const std::uint8_t* srcCentre = srcRows_[y] + x * 3;
  const std::uint8_t* dstCentre = dstRows_[y] + x * 3;
  int sumR = 0, sumG = 0, sumB = 0;
  int before = firstLevel ? 300'000 : (precision_ - 255) * half;
  before += SumOverMarkRows(mark, srcCentre, dstCentre, kRunsAhead, sumB, sumG, sumR);
  MarkOutcome o;
  const int n = static_cast<int>(mark.pixels);
  if (n > 0) {
    o.mR = sumR / n;
    o.mG = sumG / n;
    o.mB = sumB / n;
  }
  if (before < 0) before = 0;
  const int limit = (before / 1024) * gain_;
  o.paint = SumOverMarkRowsBlended(mark, srcCentre, dstCentre, WideColourRow(mark, o), limit) < limit;
  return o;
}

bool MarkScores::RowScoredWhole(const Mark& mark, const MarkRowSpan& row, int x, int y) const {
  // A stretch reads whole pieces past its last mark pixel, into the next row at the right
  // edge: a row below the last scored one has a row after it.
  const int sy = y + row.by - mark.half;
  return sy >= 1 && sy <= height_ - 2 && x + row.firstBx - mark.half >= 1 && x + row.lastBx - mark.half <= width_ - 2;
}

MarkOutcome MarkScores::ScoreWalk(const Mark& mark, int x, int y, bool firstLevel, bool wholeRows) const {
  const int half = mark.half, w = width_, h = height_;
  const std::uint8_t* srcCentre = srcRows_[y] + x * 3;
  const std::uint8_t* dstCentre = dstRows_[y] + x * 3;
  // The mean colour and the score before the stroke cover the same pixels: those of the
  // mark off the picture's own border, which is painted but never scored.
  auto scored = [&](const MarkRun& r) { return ClipRun(r, x, y, half, 1, w - 2, h - 2); };
  int sumR = 0, sumG = 0, sumB = 0, n = 0;
  int before = firstLevel ? 300'000 : (precision_ - 255) * half;
  for (std::size_t k = 0; k < mark.rows.size(); ++k) {
    const MarkRowSpan& span = mark.spans[k];
    if (wholeRows && RowScoredWhole(mark, span, x, y)) {
      before += SumOverMarkRow(mark, mark.rows[k], srcCentre, dstCentre, sumB, sumG, sumR);
      n += span.pixels;
      continue;
    }
    for (std::size_t i = span.firstRun; i < span.endRun; ++i) {
      if (i + kRunsAhead < mark.runs.size()) mark.runs[i + kRunsAhead].Prefetch(srcCentre, dstCentre);
      const Clipped c = scored(mark.runs[i]);
      if (c.length > 0) AddRunBefore(mark.runs[i], c, srcCentre, dstCentre, sumB, sumG, sumR, n, before);
    }
  }
  MarkOutcome o = MeanColour(sumB, sumG, sumR, n);
  const std::uint8_t* colour = ColourRow(mark, o);
  const std::uint16_t* wideColour = WideColourRow(mark, o);
  if (before < 0) before = 0;
  const int limit = (before / 1024) * gain_;
  // The score after the stroke only grows, so the walk stops once it reaches the limit.
  int after = 0;
  for (std::size_t k = 0; k < mark.rows.size(); ++k) {
    const MarkRowSpan& span = mark.spans[k];
    if (wholeRows && RowScoredWhole(mark, span, x, y)) {
      after += SumOverMarkRowBlended(mark, mark.rows[k], srcCentre, dstCentre, wideColour);
    } else {
      for (std::size_t i = span.firstRun; i < span.endRun; ++i) {
        const Clipped c = scored(mark.runs[i]);
        if (c.length > 0) after += RunAfter(mark, mark.runs[i], c, srcCentre, dstCentre, colour);
      }
    }
    if (after >= limit) break;
  }
  o.paint = after < limit;
  return o;
}

MarkOutcome MarkScores::ScoreByRuns(const Mark& mark, int x, int y, bool firstLevel) const {
  return ScoreWalk(mark, x, y, firstLevel, false);
}

void MarkScores::PrefetchStart(const Mark& mark, int x, int y) const {
  const std::uint8_t* srcCentre = srcRows_[y] + x * 3;
  const std::uint8_t* dstCentre = dstRows_[y] + x * 3;
  const std::size_t rows = std::min(mark.rows.size(), kRunsAhead);
  for (std::size_t i = 0; i < rows; ++i) mark.rows[i].Prefetch(srcCentre, dstCentre);
}

void PaintMark(const Mark& mark, const std::vector<std::uint8_t*>& dstRows, int width, int height, int x, int y,
               const MarkOutcome& outcome) {
  std::uint8_t* dstCentre = dstRows[y] + x * 3;
  const std::uint8_t* colour = ColourRow(mark, outcome);
  for (const MarkRun& r : mark.runs) {
    if (!r.paint) continue;
    const Clipped c = ClipRun(r, x, y, mark.half, 0, width - 1, height - 1);
    if (c.length == 0) continue;
    const std::size_t byte = r.byte + static_cast<std::size_t>(c.skip) * 3;
    BlendRun(dstCentre + r.offset + c.skip * 3, mark.level.data() + byte, mark.rest.data() + byte, colour,
             c.length * 3);
  }
}

}  // namespace limnara
