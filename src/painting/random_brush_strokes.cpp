#include "painting/random_brush_strokes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/geometry.h"
#include "effects/sobel_sketches.h"
#include "effects/tone.h"
#include "gfx/numeric.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"

namespace limnara {

namespace {

// Brush pixels at or above this red level lie outside the mark.
constexpr int kOutsideMark = 250;
constexpr std::int64_t kMaxBudget = 700'000'000;
// A position search gives up after this many draws without a pixel that still differs
// enough (at least this many, and four per pixel of the picture): a picture that already
// matches its painting everywhere, such as a white one, would otherwise be searched forever.
constexpr std::int64_t kMinFruitlessDraws = 100'000;

struct MarkPixel {
  int bx;
  int by;
  int b;
  std::ptrdiff_t offset;  // from the pixel the square is centred on
  bool paint;             // the outermost ring of the square gets no paint
};

std::vector<MarkPixel> CollectMark(const Bitmap& brush, int half, std::ptrdiff_t stride) {
  std::vector<MarkPixel> mark;
  const int last = brush.Width() - 2;
  for (int by = 0; by < brush.Height(); ++by) {
    const std::uint8_t* row = brush.ScanLine(by);
    for (int bx = 0; bx < brush.Width(); ++bx) {
      const int b = row[bx * 3 + 2];
      if (b < kOutsideMark)
        mark.push_back({bx, by, b, (by - half) * stride + (bx - half) * 3, bx >= 1 && bx <= last && by >= 1 && by <= last});
    }
  }
  return mark;
}

inline int Blend(int channel, int b, int colour) { return (channel * b + colour * (255 - b)) >> 8; }

}  // namespace

void RandomBrushStrokes(EffectContext& ctx, Bitmap& src, Bitmap& dst, int minSize, int maxSize, int count, int edge,
                        int precision) {
  if (ctx.PreviewMode() && ctx.Form1.QuietRun) return;
  ReportProgress(ctx, 0, 10, 1, 2);
  EnhanceContrast(ctx, src, 10);
  bool firstLevel = ctx.Form4.Effect() == TEffectKind::Painting7;
  RandSeed = 1969;

  const int gain = precision * 2 + 514;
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
  std::vector<MarkPixel> mark = CollectMark(brush, half, stride);

  int j = 1;
  StartPreviewProgress(ctx);
  const bool preview = ctx.PreviewMode();
  const std::int64_t fruitlessLimit = std::max(kMinFruitlessDraws, static_cast<std::int64_t>(w) * h * 4);
  // An empty picture has no position to paint at.
  bool painting = w > 0 && h > 0;

  // The draws of a position search, kept so that a search made ahead of the strokes before it
  // can be checked against what those strokes painted.
  std::vector<TPoint> reads;
  auto differs = [&](int px, int py) { return std::abs(srcRows[py][px * 3 + 2] - dstRows[py][px * 3 + 2]) >= tol; };
  auto search = [&](int& x, int& y, bool keep) {
    for (std::int64_t draws = 0; draws < fruitlessLimit; ++draws) {
      x = Random(w);
      y = Random(h);
      if (keep) reads.push_back({x, y});
      if (differs(x, y)) return true;
    }
    return false;
  };

  // Whether the mark at (x, y) brings the painting closer, and the colour it paints with. It
  // reads the painting only inside the mark's square.
  struct Outcome {
    bool paint = false;
    int mR = 0, mG = 0, mB = 0;
  };
  auto score = [&](int x, int y, bool firstLevel) {
    // Inside this square no pixel of the mark needs a bound test.
    const bool inner = x - half >= 1 && x - half + curSize - 1 <= w - 2 && y - half >= 1 && y - half + curSize - 1 <= h - 2;
    const std::uint8_t* srcCentre = srcRows[y] + x * 3;
    const std::uint8_t* dstCentre = dstRows[y] + x * 3;

    // The mean colour and the score before the stroke cover the same pixels: those of the
    // mark off the picture's own border, which is painted but never scored.
    auto scored = [&](const MarkPixel& p) {
      const int sx = x + p.bx - half, sy = y + p.by - half;
      return sx >= 1 && sx <= w - 2 && sy >= 1 && sy <= h - 2;
    };
    int sumR = 0, sumG = 0, sumB = 0, n = 0;
    int before = firstLevel ? 300'000 : (precision - 255) * half;
    for (const MarkPixel& p : mark) {
      if (!inner && !scored(p)) continue;
      const std::uint8_t* s = srcCentre + p.offset;
      const std::uint8_t* d = dstCentre + p.offset;
      sumB += s[0];
      sumG += s[1];
      sumR += s[2];
      ++n;
      before += std::abs(s[0] - d[0]) + std::abs(s[1] - d[1]) + std::abs(s[2] - d[2]);
    }
    Outcome o;
    if (n > 0) {
      o.mR = sumR / n;
      o.mG = sumG / n;
      o.mB = sumB / n;
    }
    if (before < 0) before = 0;
    const int limit = (before / 1024) * gain;

    // The score after the stroke only grows, so the walk stops once it reaches the limit.
    int after = 0;
    for (const MarkPixel& p : mark) {
      if (!inner && !scored(p)) continue;
      const std::uint8_t* s = srcCentre + p.offset;
      const std::uint8_t* d = dstCentre + p.offset;
      if (p.paint)
        after += std::abs(s[0] - Blend(d[0], p.b, o.mB)) + std::abs(s[1] - Blend(d[1], p.b, o.mG)) +
                 std::abs(s[2] - Blend(d[2], p.b, o.mR));
      else
        after += std::abs(s[0] - d[0]) + std::abs(s[1] - d[1]) + std::abs(s[2] - d[2]);
      if (after >= limit) break;
    }
    o.paint = after < limit;
    return o;
  };
  auto paint = [&](int x, int y, const Outcome& o) {
    const bool inner = x - half >= 1 && x - half + curSize - 1 <= w - 2 && y - half >= 1 && y - half + curSize - 1 <= h - 2;
    std::uint8_t* dstCentre = dstRows[y] + x * 3;
    for (const MarkPixel& p : mark) {
      if (!p.paint) continue;
      if (!inner) {
        const int sx = x + p.bx - half, sy = y + p.by - half;
        if (sx < 0 || sx > w - 1 || sy < 0 || sy > h - 1) continue;
      }
      std::uint8_t* d = dstCentre + p.offset;
      d[0] = static_cast<std::uint8_t>(Blend(d[0], p.b, o.mB));
      d[1] = static_cast<std::uint8_t>(Blend(d[1], p.b, o.mG));
      d[2] = static_cast<std::uint8_t>(Blend(d[2], p.b, o.mR));
    }
  };
  // What every stroke ends with, painted or not.
  auto afterStroke = [&] {
    if (j % 2000 == 0) {
      ctx.ProcessMessages();
      if (j % 20000 == 0 && &dst == &ctx.Form1.Image2() && !ctx.Form1.RetouchMode) ctx.Form1.RefreshImage2();
    }
    if (preview && j % 25000 == 0) {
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
    int jBefore;
    int j;
    int x, y;
    bool found;
    std::size_t readsEnd;
    Outcome outcome;
  };
  const int threads = ThreadCount();
  // Small marks are quick to score: more of them in a batch keep the threads busy for longer
  // than it takes to hand the batch out.
  auto batchSize = [&] {
    if (threads <= 1) return std::size_t{1};
    const std::size_t perBatch = (std::size_t{1} << 18) / std::max<std::size_t>(mark.size(), 1);
    return std::clamp<std::size_t>(perBatch, static_cast<std::size_t>(threads) * 8, 4096);
  };
  std::vector<Trial> batch;
  struct Square {
    int left, top;
  };
  std::vector<Square> painted;
  auto overlapsPainted = [&](int px, int py, int extent) {
    for (const Square& q : painted)
      if (px < q.left + curSize && q.left < px + extent && py < q.top + curSize && q.top < py + extent) return true;
    return false;
  };

  while (painting && curSize >= minSize + 5) {
    batch.clear();
    reads.clear();
    const std::size_t batchLimit = batchSize();
    while (batch.size() < batchLimit) {
      Trial t{RandSeed, j, j, 0, 0, false, 0, {}};
      t.j = nextJ(j);
      // A change of size or brush draws from the generator and is done by the stroke alone.
      if (t.j >= quota || t.j % 500 == 0) {
        RandSeed = t.seedBefore;
        break;
      }
      t.found = search(t.x, t.y, true);
      t.readsEnd = reads.size();
      j = t.j;
      batch.push_back(t);
      // The events of a stroke's end run with the generator where the stroke left it.
      if (!t.found || t.j % 2000 == 0 || (preview && t.j % 25000 == 0)) break;
    }

    if (!batch.empty()) {
      ParallelFor(static_cast<int>(batch.size()), 1, [&](int begin, int end) {
        for (int i = begin; i < end; ++i)
          if (batch[i].found) batch[i].outcome = score(batch[i].x, batch[i].y, firstLevel);
      });
      painted.clear();
      std::size_t readsBegin = 0;
      for (Trial& t : batch) {
        if (!painted.empty()) {
          bool same = true;
          for (std::size_t r = readsBegin; same && r < t.readsEnd; ++r) {
            const bool last = r + 1 == t.readsEnd;
            if (overlapsPainted(reads[r].x, reads[r].y, 1) && differs(reads[r].x, reads[r].y) != (last && t.found))
              same = false;
          }
          if (!same) {
            RandSeed = t.seedBefore;
            j = t.jBefore;
            break;
          }
        }
        readsBegin = t.readsEnd;
        j = t.j;
        if (ctx.CancelRequested()) {
          ReportProgress(ctx, 101, 100, 1, 1);
          return;
        }
        if (!t.found) {
          painting = false;
          break;
        }
        const int left = t.x - half, top = t.y - half;
        if (overlapsPainted(left, top, curSize)) t.outcome = score(t.x, t.y, firstLevel);
        if (t.outcome.paint) {
          paint(t.x, t.y, t.outcome);
          if (batchLimit > 1) painted.push_back({left, top});
        }
        afterStroke();
      }
      continue;
    }

    // The stroke that changes the size or the brush, alone.
    j = nextJ(j);
    if (ctx.CancelRequested()) {
      ReportProgress(ctx, 101, 100, 1, 1);
      return;
    }

    int x = 0, y = 0;
    if (!search(x, y, false)) break;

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
      firstLevel = false;
      if (ctx.Form4.CheckBox5()) {
        brushImage.Assign(ctx.Picture(RepositoryPicture::CustomBrush));
      } else {
        const int t = Random(38);
        brushImage.SetPixelFormat(PixelFormat::pf24bit);
        brushImage.SetSize(250, 250);
        CopyImageListCell(sheet, brushImage, 250, 250, t % 5, t / 5);
      }
      // An empty custom brush has no ink at all.
      if (brushImage.Empty())
        brush.Fill(clWhite);
      else
        ResizeBilinear(brushImage, brush);
      const int angle = Random(360);
      RotateKeepingSize(ctx, brush, patch, angle);
      const int ox = (patch.Width() - curSize) / 2, oy = (patch.Height() - curSize) / 2;
      brush.canvas().CopyRect({0, 0, curSize, curSize}, patch, {ox, oy, ox + curSize, oy + curSize});
      patch.SetSize(curSize, curSize);
      mark = CollectMark(brush, half, stride);
      ctx.ProcessMessages();
      if (!preview && !ctx.Form1.QuietRun) ReportProgress(ctx, topSize - curSize, topSize - minSize, 2, 2);
    }

    const Outcome o = score(x, y, firstLevel);
    if (o.paint) paint(x, y, o);
    afterStroke();
  }
  ReportProgress(ctx, topSize, topSize, 2, 2);

  // Darken along the picture's edges (the hatching) and where the painting still differs.
  DarkenAlongOutline(dst, src, outline, edge);
  ctx.Form1.Running = false;
}

}  // namespace limnara
