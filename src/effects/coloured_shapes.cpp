#include "effects/coloured_shapes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/tone.h"
#include "gfx/batch_cells.h"
#include "gfx/prefetch.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"

namespace limnara {

int ShapeAttemptCount(int width, int height, int size, int levels, int amount, bool running) {
  std::int64_t n = static_cast<std::int64_t>(width) * height / (static_cast<std::int64_t>(size) * size);
  n /= levels;
  n = n * amount / 255;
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

// Sum of |a - b| over n bytes, all three channels alike.
inline int AbsDiffSum(const std::uint8_t* a, const std::uint8_t* b, int n) {
  int sum = 0;
  for (int i = 0; i < n; ++i) sum += std::abs(a[i] - b[i]);
  return sum;
}

bool FullRun(EffectContext& ctx) {
  return ctx.Form1.Running && !ctx.Form1.RetouchMode && !ctx.PreviewMode();
}

// The sampled pixels of a shape centred on (cx, cy): the square of half-width `half` around
// it, less column 0, row 0 and what lies outside the picture.
struct Window {
  int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
  int count = 0;
};

Window WindowAt(int cx, int cy, int half, int w, int h) {
  Window win;
  win.x0 = std::max(cx - half, 1);
  win.x1 = std::min(cx + half, w - 1);
  win.y0 = std::max(cy - half, 1);
  win.y1 = std::min(cy + half, h - 1);
  win.count = win.x1 >= win.x0 && win.y1 >= win.y0 ? (win.x1 - win.x0 + 1) * (win.y1 - win.y0 + 1) : 0;
  return win;
}

// What a shape centred on (cx, cy) would cover: the mean colour of the source and of the
// drawing there, how far the source strays from its own mean (plus a margin of 15) and from
// the drawing, per pixel. All zero where the window holds no sampled pixel. The source's part
// never changes; the drawing's changes with every shape laid over the window.
struct WindowMeasure {
  int mr = 0, mg = 0, mb = 0;
  int dr = 0, dg = 0, db = 0;
  int eMean = 0, eCur = 0;
};

using SrcRows = std::vector<const std::uint8_t*>;
using DstRows = std::vector<std::uint8_t*>;

// The drawing's mean and its distance from the source over the window, and with kSpread also
// the source's distance from its mean (meanRow holds that mean, one pixel per window column).
template <bool kSpread>
void MeasureDrawing(const SrcRows& srcRows, const DstRows& dstRows, const std::uint8_t* meanRow, const Window& win,
                    WindowMeasure& m) {
  const int pixels = win.x1 - win.x0 + 1, bytes = 3 * pixels;
  int tr = 0, tg = 0, tb = 0, spread = 0, error = 0;
  for (int y = win.y0; y <= win.y1; ++y) {
    const std::uint8_t* p = srcRows[y] + 3 * win.x0;
    const std::uint8_t* q = dstRows[y] + 3 * win.x0;
    AddChannelSums(q, pixels, tb, tg, tr);
    if constexpr (kSpread) spread += AbsDiffSum(p, meanRow, bytes);
    error += AbsDiffSum(p, q, bytes);
  }
  m.dr = tr / win.count;
  m.dg = tg / win.count;
  m.db = tb / win.count;
  if constexpr (kSpread) m.eMean = spread / win.count + 15;
  m.eCur = error / win.count;
}

WindowMeasure MeasureWindow(const SrcRows& srcRows, const DstRows& dstRows, std::vector<std::uint8_t>& meanRow,
                            const Window& win) {
  WindowMeasure m;
  if (win.count == 0) return m;
  const int pixels = win.x1 - win.x0 + 1, bytes = 3 * pixels;
  // The window's rows lie far apart in memory: ask for all of them at once.
  for (int y = win.y0; y <= win.y1; ++y) {
    PrefetchLine(srcRows[y] + 3 * win.x0);
    PrefetchLine(srcRows[y] + 3 * win.x0 + bytes - 1);
    PrefetchLine(dstRows[y] + 3 * win.x0);
    PrefetchLine(dstRows[y] + 3 * win.x0 + bytes - 1);
  }
  int sr = 0, sg = 0, sb = 0;
  for (int y = win.y0; y <= win.y1; ++y) AddChannelSums(srcRows[y] + 3 * win.x0, pixels, sb, sg, sr);
  m.mr = sr / win.count;
  m.mg = sg / win.count;
  m.mb = sb / win.count;
  for (int i = 0; i < bytes; i += 3) {
    meanRow[i] = static_cast<std::uint8_t>(m.mb);
    meanRow[i + 1] = static_cast<std::uint8_t>(m.mg);
    meanRow[i + 2] = static_cast<std::uint8_t>(m.mr);
  }
  MeasureDrawing<true>(srcRows, dstRows, meanRow.data(), win, m);
  return m;
}

// Attempts of one level taken together: their draws and polls come first, in order, on the
// calling thread; their windows are then measured side by side on the drawing as it stands;
// then they are taken in order, and one whose window a shape of the same batch reached
// measures the drawing again. Each attempt thus sees the drawing every earlier one left.
// A batch is kept small enough that few of its windows meet a shape laid in it: with a share
// `laidShare` of the attempts laying a shape, about one window in 16 or fewer. How the
// attempts are batched never changes what they draw.
int AttemptsPerBatch(int w, int h, int s, int half, double laidShare) {
  const double window = static_cast<double>(2 * half + 1) * (2 * half + 1);
  const double reach = static_cast<double>(2 * s + 2 * half + 1) * (2 * s + 2 * half + 1);
  const double byOverlap = static_cast<double>(w) * h / (8.0 * reach * std::max(laidShare, 1.0 / 256));
  const double byWork = std::clamp(static_cast<double>(1 << 20) / window, 16.0, 4096.0);
  return static_cast<int>(std::clamp(byOverlap, 1.0, byWork));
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
  const SrcRows srcRows = RowsOf(src);
  const DstRows dstRows = RowsOf(dst);

  ReportProgress(ctx, 0, 50, 1, 1);
  // The minimum size may not exceed the maximum. The slider's change handler leaves a full
  // run going; in the preview it restarts the preview, which stops this one at its next poll.
  if (ctx.TB(3) > ctx.TB(4)) ctx.Form4.SetPosition(TrackBar::TB3, ctx.TB(4));
  const int minimumSize = std::min(ctx.TB(3), ctx.TB(4));
  const int smallest = minimumSize / 5 + 2;
  const int largest = ctx.TB(4) / 5 + 3;
  const int levels = largest - smallest + 1;

  struct Attempt {
    int cx, cy;
    Window win;
    WindowMeasure m;
  };
  std::vector<Attempt> batch;
  BatchCells laid(w, h);
  // The share of attempts that laid a shape in the last batch: the canvas starts white.
  double laidShare = 1.0;

  for (int s = largest; s >= smallest; --s) {
    ReportProgress(ctx, largest - s, levels, 1, 1);
    ctx.ProcessMessages();
    if (ctx.PreviewMode()) {
      ShowInPreview(ctx, dst);
      DrawPreviewProgress(ctx, (largest - s) * 200 / levels);
    }
    const int abstraction = ctx.TB(1);
    const int n = ShapeAttemptCount(w, h, s, levels, ctx.TB(2), form1.Running);
    const int half = s / 2;
    const int windowPixels = (2 * half + 1) * (2 * half + 1);
    for (int first = 0; first <= n;) {
      const int perBatch = AttemptsPerBatch(w, h, s, half, laidShare);
      if (static_cast<int>(batch.size()) < perBatch) batch.resize(perBatch);
      const int end = std::min(n + 1, first + perBatch);
      int polled = first;
      bool cancelled = false;
      for (; polled < end; ++polled) {
        if (ctx.CancelRequested()) {
          cancelled = true;
          break;
        }
        Attempt& a = batch[polled - first];
        a.cx = Random(w - 1);
        a.cy = Random(h - 1);
        if (form1.Running) ctx.ProcessMessages();
      }
      const int count = polled - first;
      ParallelFor(count, std::max(1, 16384 / windowPixels), [&](int begin, int stop) {
        std::vector<std::uint8_t> meanRow(static_cast<std::size_t>(3 * (2 * half + 1)));
        for (int i = begin; i < stop; ++i) {
          Attempt& a = batch[i];
          a.win = WindowAt(a.cx, a.cy, half, w, h);
          a.m = MeasureWindow(srcRows, dstRows, meanRow, a.win);
        }
      });
      laid.NextBatch();
      int laidNow = 0;
      for (int i = 0; i < count; ++i) {
        Attempt& a = batch[i];
        WindowMeasure& m = a.m;
        if (a.win.count > 0 && laid.AnyChanged(a.win.x0, a.win.y0, a.win.x1, a.win.y1))
          MeasureDrawing<false>(srcRows, dstRows, nullptr, a.win, m);
        const bool onWhite = m.dr > 250 && m.dg > 250 && m.db > 250;
        if (!(m.eMean + abstraction < m.eCur) && !onWhite) continue;

        canvas.Pen.Color = RGB(std::max(m.mr - 10, 0), std::max(m.mg - 10, 0), std::max(m.mb - 10, 0));
        canvas.Brush.Color = RGB(m.mr, m.mg, m.mb);
        if (shape == Shape::Square)
          canvas.FillRect({a.cx - s, a.cy - s, a.cx + s, a.cy + s});
        else
          canvas.Ellipse(a.cx - s, a.cy - s, a.cx + s, a.cy + s);
        ++laidNow;
        laid.MarkChanged(a.cx - s, a.cy - s, a.cx + s - 1, a.cy + s - 1);
      }
      if (count > 0) laidShare = static_cast<double>(laidNow) / count;
      if (cancelled) {
        if (FullRun(ctx)) form1.Image2().Assign(dst);
        return;
      }
      first = end;
    }
    if (FullRun(ctx)) CopyToResultPane(ctx, dst, {0, 0, w, h});
  }

  AdjustSaturation(ctx, dst, (ctx.TB(5) - 50) * 2);
  ReportProgress(ctx, 100, 100, 1, 1);
  if (form1.Running && !form1.RetouchMode) {
    CopyToResultPane(ctx, dst, {0, 0, w, h});
  }
  form1.Running = false;
}

}  // namespace

void ColouredSquares(EffectContext& ctx, const Bitmap& src, Bitmap& dst) { DrawShapes(ctx, src, dst, Shape::Square); }

void ColouredCircles(EffectContext& ctx, const Bitmap& src, Bitmap& dst) { DrawShapes(ctx, src, dst, Shape::Disc); }

}  // namespace limnara
