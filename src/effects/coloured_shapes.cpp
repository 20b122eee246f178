#include "effects/coloured_shapes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/tone.h"
#include "gfx/random.h"

namespace limnara {

int ShapeAttemptCount(int width, int height, int size, int levels, int tb2, bool running) {
  std::int64_t n = static_cast<std::int64_t>(width) * height / (static_cast<std::int64_t>(size) * size);
  n /= levels;
  n = n * tb2 / 255;
  n = n * 300 + 1;
  if (!running && n < 5000) n *= 3;
  return static_cast<int>(std::min<std::int64_t>(n, 100000));
}

namespace {

enum class Shape { Square, Disc };

std::vector<std::uint8_t*> RowsOf(Bitmap& bmp) {
  std::vector<std::uint8_t*> rows(bmp.Height());
  for (int y = 0; y < bmp.Height(); ++y) rows[y] = bmp.ScanLine(y);
  return rows;
}

std::vector<const std::uint8_t*> RowsOf(const Bitmap& bmp) {
  std::vector<const std::uint8_t*> rows(bmp.Height());
  for (int y = 0; y < bmp.Height(); ++y) rows[y] = bmp.ScanLine(y);
  return rows;
}

// Blue, green and red sums of n pixels, added to b, g and r.
inline void ChannelSums(const std::uint8_t* p, int n, int& b, int& g, int& r) {
  int sb = 0, sg = 0, sr = 0;
  for (int i = 0; i < n; ++i, p += 3) {
    sb += p[0];
    sg += p[1];
    sr += p[2];
  }
  b += sb;
  g += sg;
  r += sr;
}

// Sum of |a - b| over n bytes, all three channels alike.
inline int AbsDiffSum(const std::uint8_t* a, const std::uint8_t* b, int n) {
  int sum = 0;
  for (int i = 0; i < n; ++i) sum += std::abs(a[i] - b[i]);
  return sum;
}

bool FullRun(EffectContext& ctx) {
  return ctx.Form1.Running && !ctx.Form1.RetouchMode && !ctx.PreviewMode();
}

// What a shape centred on (cx, cy) would cover: the mean colour of the source and of the
// drawing there, how far the source strays from its own mean (plus a margin of 15) and from
// the drawing, per pixel. All zero where the window holds no sampled pixel.
struct WindowMeasure {
  int mr = 0, mg = 0, mb = 0;
  int dr = 0, dg = 0, db = 0;
  int eMean = 0, eCur = 0;
};

WindowMeasure MeasureWindow(const std::vector<const std::uint8_t*>& srcRows, const std::vector<std::uint8_t*>& dstRows,
                            std::vector<std::uint8_t>& meanRow, int cx, int cy, int half, int w, int h) {
  WindowMeasure m;
  // Column 0 and row 0 are never sampled.
  const int x0 = std::max(cx - half, 1), x1 = std::min(cx + half, w - 1);
  const int y0 = std::max(cy - half, 1), y1 = std::min(cy + half, h - 1);
  const int count = x1 >= x0 && y1 >= y0 ? (x1 - x0 + 1) * (y1 - y0 + 1) : 0;
  if (count == 0) return m;
  const int pixels = x1 - x0 + 1, bytes = 3 * pixels;
  // The window's rows lie far apart in memory: ask for all of them at once.
  for (int y = y0; y <= y1; ++y) {
    __builtin_prefetch(srcRows[y] + 3 * x0);
    __builtin_prefetch(srcRows[y] + 3 * x0 + bytes - 1);
    __builtin_prefetch(dstRows[y] + 3 * x0);
    __builtin_prefetch(dstRows[y] + 3 * x0 + bytes - 1);
  }
  int sr = 0, sg = 0, sb = 0;
  for (int y = y0; y <= y1; ++y) ChannelSums(srcRows[y] + 3 * x0, pixels, sb, sg, sr);
  m.mr = sr / count;
  m.mg = sg / count;
  m.mb = sb / count;
  for (int i = 0; i < bytes; i += 3) {
    meanRow[i] = static_cast<std::uint8_t>(m.mb);
    meanRow[i + 1] = static_cast<std::uint8_t>(m.mg);
    meanRow[i + 2] = static_cast<std::uint8_t>(m.mr);
  }
  int tr = 0, tg = 0, tb = 0, spread = 0, error = 0;
  for (int y = y0; y <= y1; ++y) {
    const std::uint8_t* p = srcRows[y] + 3 * x0;
    const std::uint8_t* q = dstRows[y] + 3 * x0;
    ChannelSums(q, pixels, tb, tg, tr);
    spread += AbsDiffSum(p, meanRow.data(), bytes);
    error += AbsDiffSum(p, q, bytes);
  }
  m.dr = tr / count;
  m.dg = tg / count;
  m.db = tb / count;
  m.eMean = spread / count + 15;
  m.eCur = error / count;
  return m;
}

void DrawShapes(EffectContext& ctx, const Bitmap& src, Bitmap& dst, Shape shape) {
  MainWindowServices& form1 = ctx.Form1;
  const int w = src.Width(), h = src.Height();

  // The result pane shows the source while the shapes are laid over it.
  if (form1.Running && !form1.RetouchMode) form1.Image2().Assign(form1.Image1());
  Canvas& pane = form1.Image2().canvas();
  if (!form1.Image2().Empty()) pane.SetPixel(0, 0, pane.Pixel(0, 0));
  form1.RefreshImage2();

  if (dst.Format() != PixelFormat::pf24bit) dst.SetPixelFormat(PixelFormat::pf24bit);
  dst.SetSize(w, h);
  Canvas& canvas = dst.canvas();
  canvas.Pen.Color = clWhite;
  canvas.Brush.Color = clWhite;
  canvas.Brush.Style = BrushStyle::bsSolid;
  canvas.FillRect({0, 0, w, h});
  const std::vector<const std::uint8_t*> srcRows = RowsOf(src);
  const std::vector<std::uint8_t*> dstRows = RowsOf(dst);

  ReportProgress(ctx, 0, 50, 1, 1);
  // The minimum size may not exceed the maximum. The slider's change handler leaves a full
  // run going; in the preview it restarts the preview, which stops this one at its next poll.
  if (ctx.TB(3) > ctx.TB(4)) ctx.Form4.SetPosition(TrackBar::TB3, ctx.TB(4));
  const int tb3 = std::min(ctx.TB(3), ctx.TB(4));
  const int smallest = tb3 / 5 + 2;
  const int largest = ctx.TB(4) / 5 + 3;
  const int levels = largest - smallest + 1;

  for (int s = largest; s >= smallest; --s) {
    ReportProgress(ctx, largest - s, levels, 1, 1);
    ctx.ProcessMessages();
    if (ctx.PreviewMode()) {
      ShowInPreview(ctx, dst);
      DrawPreviewProgress(ctx, (largest - s) * 200 / levels);
    }
    const int tb1 = ctx.TB(1);
    const int n = ShapeAttemptCount(w, h, s, levels, ctx.TB(2), form1.Running);
    const int half = s / 2;
    std::vector<std::uint8_t> meanRow(static_cast<std::size_t>(3 * (2 * half + 1)));
    for (int attempt = 0; attempt <= n; ++attempt) {
      if (ctx.CancelRequested()) {
        if (FullRun(ctx)) form1.Image2().Assign(dst);
        return;
      }
      const int cx = Random(w - 1);
      const int cy = Random(h - 1);
      if (form1.Running) ctx.ProcessMessages();

      const WindowMeasure m = MeasureWindow(srcRows, dstRows, meanRow, cx, cy, half, w, h);
      const bool onWhite = m.dr > 250 && m.dg > 250 && m.db > 250;
      if (!(m.eMean + tb1 < m.eCur) && !onWhite) continue;

      canvas.Pen.Color = RGB(std::max(m.mr - 10, 0), std::max(m.mg - 10, 0), std::max(m.mb - 10, 0));
      canvas.Brush.Color = RGB(m.mr, m.mg, m.mb);
      if (shape == Shape::Square)
        canvas.FillRect({cx - s, cy - s, cx + s, cy + s});
      else
        canvas.Ellipse(cx - s, cy - s, cx + s, cy + s);
    }
    if (FullRun(ctx)) {
      form1.Image2().canvas().CopyRect({0, 0, w, h}, dst, {0, 0, w, h});
      form1.RefreshImage2();
    }
  }

  AdjustSaturation(ctx, dst, (ctx.TB(5) - 50) * 2);
  ReportProgress(ctx, 100, 100, 1, 1);
  if (form1.Running && !form1.RetouchMode) {
    form1.Image2().canvas().Draw(0, 0, dst);
    form1.RefreshImage2();
  }
  form1.Running = false;
}

}  // namespace

void ColouredSquares(EffectContext& ctx, const Bitmap& src, Bitmap& dst) { DrawShapes(ctx, src, dst, Shape::Square); }

void ColouredCircles(EffectContext& ctx, const Bitmap& src, Bitmap& dst) { DrawShapes(ctx, src, dst, Shape::Disc); }

}  // namespace limnara
