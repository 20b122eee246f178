#include "effects/linear_halftone.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/effect_runtime.h"
#include "gfx/thread_pool.h"

namespace limnara {

namespace {

struct Rgb {
  int r, g, b;
};

// What one column of a band draws: a line of the cell's colour from yc - body to yc + body
// (the end left out), then the two end pixels at yc - reach and yc + reach - 1.
struct ColumnMarks {
  int body;
  int reach;
  TColor end;
};

}  // namespace

namespace {

// Whitens the rows [from, to) of a picture whose pixels are not yet written.
void Whiten(Bitmap& dst, int from, int to) {
  const std::size_t bytes = static_cast<std::size_t>(dst.Width()) * dst.BytesPerPixel();
  if (bytes == 0) return;
  for (int y = from; y < to; ++y) std::memset(dst.ScanLine(y), 255, bytes);
}

void WhitenAll(Bitmap& dst, int from) {
  const int rows = dst.Height() - from;
  if (rows <= 0) return;
  ParallelFor(rows, RowGrain(dst.Width()), [&](int begin, int end) { Whiten(dst, from + begin, from + end); });
}

// Draws the lines; with `fresh`, dst's pixels are not written yet and each row is whitened
// first, in the tile that draws on it (or on its own where no line reaches).
void DrawHalftone(EffectContext& ctx, const Bitmap& src, Bitmap& dst, bool fresh) {
  const int cell = ctx.TB(1) / 2 + 4;
  const int intensity = ctx.TB(5);
  const int half = cell / 2;
  const int w = src.Width();
  // The cells read src below the rows they draw on dst: never past src's last row.
  const int h = std::min(dst.Height(), src.Height());
  const int sbpp = src.BytesPerPixel();
  Canvas& canvas = dst.canvas();
  // 255 / cell is at least 1 for every slider position; the guard is for a wider slider.
  const int darknessStep = std::max(1, 255 / cell);
  const bool preview = ctx.Form4.Visible();

  if (!preview) ReportProgress(ctx, 0, h, 2, 3);
  // A band always starts at column 0 and reads up to column cell + half - 1: a narrower
  // picture gets no band at all.
  if (w < cell + half) {
    if (fresh) WhitenAll(dst, 0);
    return;
  }

  std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(std::max(h, 0)));
  for (int y = 0; y < h; ++y) rows[y] = src.ScanLine(y);

  // Bands of cells start every cell rows while y0 < h - cell - half - 1; the cells of a band
  // start every cell columns up to w - cell - half.
  const int bands = h - cell - half - 1 > 0 ? (h - cell - half - 2) / cell + 1 : 0;
  const int cells = (w - cell - half) / cell + 1;
  const int columns = cells * cell;
  // Where dst is narrower than src, SetPixel's clipping for the columns past its edge.
  const bool direct = dst.Format() == PixelFormat::pf24bit && dst.Width() >= columns;

  // The bands are worked in groups, each band on its own thread: its cells' means and line
  // colours, and the thickness of each column, which follows from the one before it. A band's
  // first end pixels mix in the faded end of the band before, so those are set afterwards, in
  // order; then the lines are drawn in tiles of rows side by side, each tile drawing every band
  // that reaches it in the bands' order, so that where bands overlap the later one is on top.
  constexpr int kGroup = 64;
  struct CellLook {
    int target;
    Rgb line;
  };
  // What a band leaves to the steps in order: its first column's line colour and faded end,
  // its last column's faded end, and the rows it reaches.
  struct BandEnds {
    Rgb firstLine, firstFaded, lastFaded;
    int top, bottom;
  };
  const std::size_t groupBands = static_cast<std::size_t>(std::min(bands, kGroup));
  std::vector<CellLook> looks(groupBands * cells);
  std::vector<ColumnMarks> marks(groupBands * columns);
  std::vector<BandEnds> ends(groupBands);
  Rgb prev{255, 255, 255};
  int whiteUpTo = 0;  // with `fresh`, the rows above it are whitened
  for (int first = 0; first < bands; first += kGroup) {
    const int group = std::min(kGroup, bands - first);
    ParallelFor(group, 1, [&](int begin, int end) {
      for (int b = begin; b < end; ++b) {
        const int y0 = (first + b) * cell;
        CellLook* bandLooks = &looks[static_cast<std::size_t>(b) * cells];
        for (int i = 0; i < cells; ++i) {
          const int x0 = i * cell;
          // The cell's mean brightness, red counted twice, over the block shifted by half a cell.
          int sum = 0;
          for (int y = y0 + half; y < y0 + half + cell; ++y) {
            const std::uint8_t* p = rows[y] + (x0 + half) * sbpp;
            for (int x = 0; x < cell; ++x, p += sbpp) sum += 2 * p[2] + p[1] + p[0];
          }
          const int mean = sum / (4 * cell * cell);
          const int darkness = 255 - mean;
          const std::uint8_t* s = rows[y0 + cell] + (x0 + cell) * sbpp;
          const int grey = mean * (100 - intensity) / 165;
          bandLooks[i] = {darkness / darknessStep,
                          {s[2] * intensity / 100 + grey, s[1] * intensity / 100 + grey, s[0] * intensity / 100 + grey}};
        }

        const int yc = y0 + cell + half;
        double c = 0.0, d = 0.2;
        int reachMost = 0;
        Rgb before{};
        BandEnds& e = ends[b];
        for (int i = 0; i < cells; ++i) {
          const CellLook& look = bandLooks[i];
          const Rgb& line = look.line;
          for (int x = i * cell; x < (i + 1) * cell; ++x) {
            ColumnMarks& m = marks[static_cast<std::size_t>(b) * columns + x];
            m.body = static_cast<int>(std::floor(c / 2));
            // The fractional part of the thickness fades the two end pixels towards white, and
            // mixing in the previous column's ends smooths the steps between columns.
            const int f = static_cast<int>(std::floor(255 * c - 255 * std::floor(c)));
            const Rgb faded{(line.r * f + (255 - f) * 255) / 255, (line.g * f + (255 - f) * 255) / 255,
                            (line.b * f + (255 - f) * 255) / 255};
            if (x == 0) {
              e.firstLine = line;
              e.firstFaded = faded;
            } else {
              m.end = RGB((line.r + faded.r + before.r) / 3, (line.g + faded.g + before.g) / 3,
                          (line.b + faded.b + before.b) / 3);
            }
            m.reach = static_cast<int>(std::ceil(c / 2));
            reachMost = std::max({reachMost, m.reach, m.body});
            before = faded;

            // Follow the darkness in accelerating steps; settle once within a step of it.
            const double whole = std::floor(c);
            if (look.target - d > whole) {
              c += d;
              d += 0.07;
            } else if (whole > look.target + d) {
              c -= d;
              d += 0.07;
            } else {
              d = 0.2;
            }
            d = std::min(d, 2.5);
            if (cell > 15) c = std::min(c, cell - 1.5);
            c = std::max(c, 1.1);
          }
        }
        e.lastFaded = before;
        e.top = yc - reachMost;
        e.bottom = yc + reachMost;
      }
    });

    for (int b = 0; b < group; ++b) {
      const BandEnds& e = ends[b];
      marks[static_cast<std::size_t>(b) * columns].end =
          RGB((e.firstLine.r + e.firstFaded.r + prev.r) / 3, (e.firstLine.g + e.firstFaded.g + prev.g) / 3,
              (e.firstLine.b + e.firstFaded.b + prev.b) / 3);
      prev = e.lastFaded;
      const int y0 = (first + b) * cell;
      for (int i = 0; i < cells; ++i) {
        // The progress as each cell ended, with y0 already on the next band after the last.
        const int shown = i + 1 == cells ? y0 + cell : y0;
        if (shown % 50 == 0 && !preview) ReportProgress(ctx, shown, h, 2, 3);
        if (shown % 100 == 0) ctx.ProcessMessages();
      }
    }

    constexpr int kTileRows = 32;
    int top = dst.Height(), bottom = 0;
    for (int b = 0; b < group; ++b) {
      top = std::min(top, ends[b].top);
      bottom = std::max(bottom, ends[b].bottom);
    }
    top = std::max(0, top);
    bottom = std::min(dst.Height(), bottom);
    if (fresh && whiteUpTo < top) {
      Whiten(dst, whiteUpTo, top);
      whiteUpTo = top;
    }
    const int tiles = bottom > top ? (bottom - top + kTileRows - 1) / kTileRows : 0;
    ParallelFor(tiles, 1, [&](int begin, int end) {
      for (int t = begin; t < end; ++t) {
        const int tileTop = top + t * kTileRows, tileBottom = std::min(bottom, tileTop + kTileRows);
        if (fresh) Whiten(dst, std::max(tileTop, whiteUpTo), tileBottom);
        for (int b = 0; b < group; ++b) {
          if (ends[b].bottom <= tileTop || ends[b].top >= tileBottom) continue;
          const int yc = (first + b) * cell + cell + half;
          for (int i = 0; i < cells; ++i) {
            const Rgb& line = looks[static_cast<std::size_t>(b) * cells + i].line;
            const TColor pen = RGB(line.r, line.g, line.b);
            for (int x = i * cell; x < (i + 1) * cell; ++x) {
              const ColumnMarks& m = marks[static_cast<std::size_t>(b) * columns + x];
              const int from = std::max(yc - m.body, tileTop), to = std::min(yc + m.body, tileBottom);
              if (direct) {
                const auto put = [&](int y, TColor colour) {
                  std::uint8_t* p = dst.ScanLine(y) + 3 * x;
                  p[0] = GetBValue(colour);
                  p[1] = GetGValue(colour);
                  p[2] = GetRValue(colour);
                };
                for (int y = from; y < to; ++y) put(y, pen);
                for (const int y : {yc - m.reach, yc + m.reach - 1})
                  if (y >= tileTop && y < tileBottom) put(y, m.end);
              } else {
                for (int y = from; y < to; ++y) canvas.SetPixel(x, y, pen);
                for (const int y : {yc - m.reach, yc + m.reach - 1})
                  if (y >= tileTop && y < tileBottom) canvas.SetPixel(x, y, m.end);
              }
            }
          }
        }
      }
    });
    whiteUpTo = std::max(whiteUpTo, bottom);
  }
  if (fresh) WhitenAll(dst, whiteUpTo);
}

}  // namespace

void LinearHalftone(EffectContext& ctx, const Bitmap& src, Bitmap& dst) { DrawHalftone(ctx, src, dst, false); }

void LinearHalftoneOnFresh(EffectContext& ctx, const Bitmap& src, Bitmap& dst) { DrawHalftone(ctx, src, dst, true); }

}  // namespace limnara
