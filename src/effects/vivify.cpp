#include "effects/vivify.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/tone.h"
#include "gfx/numeric.h"
#include "gfx/thread_pool.h"

namespace limnara {

void Vivify(EffectContext& ctx, Bitmap& src, Bitmap& dst) {
  MainWindowServices& form1 = ctx.Form1;
  const bool fullRun = form1.Running && !form1.RetouchMode;
  if (fullRun) {
    Bitmap& result = form1.Image2();
    result.canvas().Brush.Color = clWhite;
    result.canvas().Brush.Style = BrushStyle::bsSolid;
    result.canvas().FillRect({0, 0, result.Width(), result.Height()});
  }
  src.SetPixelFormat(PixelFormat::pf24bit);
  const int w = src.Width(), h = src.Height();
  dst = Bitmap(w, h);
  dst.canvas().Pen.Color = clWhite;
  dst.canvas().Brush.Color = clWhite;
  ReportProgress(ctx, 0, w, 1, 1);

  const int contrast = ctx.TB(4);
  if (contrast > 1) EnhanceContrast(ctx, src, contrast / 2);

  const int threshold = ctx.TB(1);
  const int divisor = 256 - ctx.TB(2);
  const int shift = ctx.TB(3) - 127;
  std::vector<std::uint8_t> flat(256);
  for (int c = 0; c < 256; ++c) flat[c] = static_cast<std::uint8_t>(ClampByte(c + shift));

  std::vector<const std::uint8_t*> srows(static_cast<std::size_t>(h));
  std::vector<std::uint8_t*> drows(static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    srows[y] = src.ScanLine(y);
    drows[y] = dst.ScanLine(y);
  }

  // Column by column as the progress goes: column 0, then strips of 20 ending on each column
  // the progress reports. Only src is read, so the order changes nothing: a band of strips is
  // worked row by row on every core (rows across suit the cache), then its progress is told.
  auto edgeColumns = [&](int xa, int xb, int ya, int yb) {
    // In locals: the bytes written could otherwise stand for them, to be read again each time.
    const int limit = threshold, scale = divisor;
    const std::uint8_t* shifted = flat.data();
    for (int y = ya; y < yb; ++y) {
      const std::uint8_t* s = srows[y] + xa * 3;
      const std::uint8_t* below = srows[y + 1] + xa * 3;
      std::uint8_t* d = drows[y] + xa * 3;
      for (int x = xa; x < xb; ++x, s += 3, below += 3, d += 3) {
        const int e = (std::abs(s[2] - s[5]) + std::abs(s[2] - below[2]) + std::abs(s[1] - s[4]) +
                       std::abs(s[1] - below[1]) + std::abs(s[0] - s[3]) + std::abs(s[0] - below[0])) /
                      4;
        const int grey = (s[0] + s[1] + s[2]) / 3;
        const int m = e * (256 - grey) / scale;
        if (m < limit) {
          d[0] = shifted[s[0]];
          d[1] = shifted[s[1]];
          d[2] = shifted[s[2]];
        } else {
          const int keep = std::max(255 - m, 0);
          d[0] = static_cast<std::uint8_t>(keep * s[0] / 255);
          d[1] = static_cast<std::uint8_t>(keep * s[1] / 255);
          d[2] = static_cast<std::uint8_t>(keep * s[2] / 255);
        }
      }
    }
  };
  const int lastColumn = w - 2;  // the last column keeps the flat formula
  constexpr int kBandColumns = 20 * 24;
  for (int xa = 0; xa <= lastColumn;) {
    const int xb = std::min(xa == 0 ? 1 + kBandColumns : xa + kBandColumns, lastColumn + 1);
    // Four times the usual grain: a preview's crop stays on the calling thread.
    ParallelFor(h - 1, 4 * RowGrain(xb - xa), [&](int ya, int yb) { edgeColumns(xa, xb, ya, yb); });
    for (int x = xa; x < xb; ++x)
      if (x % 20 == 0) ReportProgress(ctx, x, w, 1, 1);
    xa = xb;
  }
  // The last column and the last row have no right or lower neighbour: flat whatever their edge.
  if (w > 0 && h > 0) {
    for (int y = 0; y < h; ++y)
      for (int i = (w - 1) * 3; i < w * 3; ++i) drows[y][i] = flat[srows[y][i]];
    for (int i = 0; i < w * 3; ++i) drows[h - 1][i] = flat[srows[h - 1][i]];
  }

  AdjustSaturation(ctx, dst, (ctx.TB(5) - 50) * 2);
  if (ctx.TB(5) > 50) VivifyColors(dst, dst);
  ReportProgress(ctx, 100, 100, 1, 1);
  if (fullRun) {
    form1.Image2().canvas().Draw(0, 0, dst);
    form1.RefreshImage2();
  }
  form1.Running = false;
}

}  // namespace limnara
