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

// The rows of the picture and of the painting, which have one size and format.
struct StrokeRows {
  int w, h;
  std::vector<const std::uint8_t*> src;
  std::vector<std::uint8_t*> dst;
};

// The working brush at the current stroke size: the mark of the turned brush, and the picture
// the turning uses.
struct WorkingBrush {
  Bitmap brush;
  Bitmap patch;
  int half;
  std::vector<MarkPixel> mark;
};

// A random pixel where the painting still differs from the picture by at least `tol` in red,
// or false after `fruitlessLimit` draws without one.
bool FindDifferingPixel(const StrokeRows& rows, int tol, std::int64_t fruitlessLimit, int& x, int& y) {
  for (std::int64_t draws = 0; draws < fruitlessLimit; ++draws) {
    x = Random(rows.w);
    y = Random(rows.h);
    if (std::abs(rows.src[y][x * 3 + 2] - rows.dst[y][x * 3 + 2]) >= tol) return true;
  }
  return false;
}

// The brush of the first strokes: the sheet's first cell at the largest stroke size.
WorkingBrush FirstBrush(EffectContext& ctx, const Bitmap& sheet, int topSize, std::ptrdiff_t stride) {
  Bitmap& brushImage = ctx.Form1.BrushImage();
  WorkingBrush working{Bitmap(std::max(topSize, 1), std::max(topSize, 1)), Bitmap(), 0, {}};
  Bitmap& brush = working.brush;
  brushImage.SetPixelFormat(PixelFormat::pf24bit);
  // The cell goes into a working brush of its own size, as every later brush does, so the
  // first strokes never depend on a custom brush left there by an earlier run.
  brushImage.SetSize(250, 250);
  CopyImageListCell(sheet, brushImage, 250, 250, 0, 0);
  brush.canvas().StretchDraw({0, 0, brush.Width(), brush.Height()}, brushImage);
  working.half = brush.Width() / 2;
  working.patch = Bitmap(brush.Width(), brush.Height());
  working.mark = CollectMark(brush, working.half, stride);
  return working;
}

// A new brush, every 500 strokes: the user's brush or a random cell of the sheet, scaled to
// curSize and turned by a random angle.
void ChangeBrush(EffectContext& ctx, const Bitmap& sheet, WorkingBrush& working, int curSize, std::ptrdiff_t stride) {
  Bitmap& brushImage = ctx.Form1.BrushImage();
  if (ctx.Form4.CheckBox5()) {
    brushImage.Assign(ctx.Picture(RepositoryPicture::CustomBrush));
  } else {
    const int t = Random(38);
    brushImage.SetPixelFormat(PixelFormat::pf24bit);
    brushImage.SetSize(250, 250);
    CopyImageListCell(sheet, brushImage, 250, 250, t % 5, t / 5);
  }
  Bitmap& brush = working.brush;
  // An empty custom brush has no ink at all.
  if (brushImage.Empty())
    brush.Fill(clWhite);
  else
    ResizeBilinear(brushImage, brush);
  const int angle = Random(360);
  RotateKeepingSize(ctx, brush, working.patch, angle);
  const int ox = (working.patch.Width() - curSize) / 2, oy = (working.patch.Height() - curSize) / 2;
  brush.canvas().CopyRect({0, 0, curSize, curSize}, working.patch, {ox, oy, ox + curSize, oy + curSize});
  working.patch.SetSize(curSize, curSize);
  working.mark = CollectMark(brush, working.half, stride);
}

// One stroke of the working brush centred on (x, y), in the mean colour of the picture under
// it, kept only when it brings the painting closer to the picture by the precision's margin.
void TryStroke(const StrokeRows& rows, const WorkingBrush& working, int x, int y, int curSize, bool firstLevel,
               int precision, int gain) {
  const int w = rows.w, h = rows.h, half = working.half;
  // Inside this square no pixel of the mark needs a bound test.
  const bool inner = x - half >= 1 && x - half + curSize - 1 <= w - 2 && y - half >= 1 && y - half + curSize - 1 <= h - 2;
  const std::uint8_t* srcCentre = rows.src[y] + x * 3;
  std::uint8_t* dstCentre = rows.dst[y] + x * 3;

  // The mean colour and the score before the stroke cover the same pixels: those of the
  // mark off the picture's own border, which is painted but never scored.
  auto scored = [&](const MarkPixel& p) {
    const int sx = x + p.bx - half, sy = y + p.by - half;
    return sx >= 1 && sx <= w - 2 && sy >= 1 && sy <= h - 2;
  };
  int sumR = 0, sumG = 0, sumB = 0, n = 0;
  int before = firstLevel ? 300'000 : (precision - 255) * half;
  for (const MarkPixel& p : working.mark) {
    if (!inner && !scored(p)) continue;
    const std::uint8_t* s = srcCentre + p.offset;
    const std::uint8_t* d = dstCentre + p.offset;
    sumB += s[0];
    sumG += s[1];
    sumR += s[2];
    ++n;
    before += std::abs(s[0] - d[0]) + std::abs(s[1] - d[1]) + std::abs(s[2] - d[2]);
  }
  int mR = 0, mG = 0, mB = 0;
  if (n > 0) {
    mR = sumR / n;
    mG = sumG / n;
    mB = sumB / n;
  }
  if (before < 0) before = 0;
  const int limit = (before / 1024) * gain;

  // The score after the stroke only grows, so the walk stops once it reaches the limit.
  int after = 0;
  for (const MarkPixel& p : working.mark) {
    if (!inner && !scored(p)) continue;
    const std::uint8_t* s = srcCentre + p.offset;
    const std::uint8_t* d = dstCentre + p.offset;
    if (p.paint)
      after += std::abs(s[0] - Blend(d[0], p.b, mB)) + std::abs(s[1] - Blend(d[1], p.b, mG)) +
               std::abs(s[2] - Blend(d[2], p.b, mR));
    else
      after += std::abs(s[0] - d[0]) + std::abs(s[1] - d[1]) + std::abs(s[2] - d[2]);
    if (after >= limit) break;
  }
  if (after >= limit) return;
  for (const MarkPixel& p : working.mark) {
    if (!p.paint) continue;
    if (!inner) {
      const int sx = x + p.bx - half, sy = y + p.by - half;
      if (sx < 0 || sx > w - 1 || sy < 0 || sy > h - 1) continue;
    }
    std::uint8_t* d = dstCentre + p.offset;
    d[0] = static_cast<std::uint8_t>(Blend(d[0], p.b, mB));
    d[1] = static_cast<std::uint8_t>(Blend(d[1], p.b, mG));
    d[2] = static_cast<std::uint8_t>(Blend(d[2], p.b, mR));
  }
}

// Darkens along the picture's edges (the hatching) and where the painting still differs.
void DarkenEdges(const StrokeRows& rows, const Bitmap& outline, int edge) {
  std::vector<const std::uint8_t*> outlineRows(rows.h);
  for (int y = 0; y < rows.h; ++y) outlineRows[y] = outline.ScanLine(y);
  for (int x = 0; x <= rows.w - 2; ++x) {
    for (int y = 0; y <= rows.h - 2; ++y) {
      std::uint8_t* d = rows.dst[y] + x * 3;
      const std::uint8_t* s = rows.src[y] + x * 3;
      const std::uint8_t* l = outlineRows[y] + x * 3;
      int total = 0;
      for (int c = 0; c < 3; ++c) total += (std::abs(d[c] - s[c]) + 2 * (255 - l[c])) / 3;
      const int darken = total / 3 * edge / 300;
      for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(ClampByte(d[c] - darken));
    }
  }
}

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

  StrokeRows rows{w, h, std::vector<const std::uint8_t*>(h), std::vector<std::uint8_t*>(h)};
  for (int y = 0; y < h; ++y) {
    rows.src[y] = src.ScanLine(y);
    rows.dst[y] = dst.ScanLine(y);
  }
  const std::ptrdiff_t stride = src.Stride();  // dst has src's size and format, so its stride too

  const Bitmap& sheet = ctx.Picture(RepositoryPicture::Form1ImageList2);
  WorkingBrush working = FirstBrush(ctx, sheet, topSize, stride);
  Bitmap& brush = working.brush;

  int j = 1;
  StartPreviewProgress(ctx);
  const bool preview = ctx.PreviewMode();
  const std::int64_t fruitlessLimit = std::max(kMinFruitlessDraws, static_cast<std::int64_t>(w) * h * 4);
  // An empty picture has no position to paint at.
  bool painting = w > 0 && h > 0;

  while (painting && curSize >= minSize + 5) {
    if (!firstLevel)
      ++j;
    else if (Random(100) <= 15)
      ++j;
    if (ctx.CancelRequested()) {
      ReportProgress(ctx, 101, 100, 1, 1);
      return;
    }

    int x = 0, y = 0;
    if (!FindDifferingPixel(rows, tol, fruitlessLimit, x, y)) break;

    if (j >= quota) {
      // The next, smaller stroke size.
      firstLevel = false;
      curSize = curSize * 90 / 100;
      if (curSize < 1) break;
      quota = budget / (static_cast<std::int64_t>(curSize) * curSize);
      brush.SetSize(curSize, curSize);
      working.patch.SetSize(curSize, curSize);
      working.half = curSize / 2;
      j = 0;
    }

    if (j % 500 == 0) {
      firstLevel = false;
      ChangeBrush(ctx, sheet, working, curSize, stride);
      ctx.ProcessMessages();
      if (!preview && !ctx.Form1.QuietRun) ReportProgress(ctx, topSize - curSize, topSize - minSize, 2, 2);
    }

    TryStroke(rows, working, x, y, curSize, firstLevel, precision, gain);

    if (j % 2000 == 0) {
      ctx.ProcessMessages();
      if (j % 20000 == 0 && &dst == &ctx.Form1.Image2() && !ctx.Form1.RetouchMode) ctx.Form1.RefreshImage2();
    }
    if (preview && j % 25000 == 0) {
      ShowInPreview(ctx, dst);
      DrawPreviewProgress(ctx, 200 - (curSize - minSize));
    }
  }
  ReportProgress(ctx, topSize, topSize, 2, 2);
  DarkenEdges(rows, outline, edge);
  ctx.Form1.Running = false;
}

}  // namespace limnara
