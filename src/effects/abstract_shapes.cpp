#include "effects/abstract_shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/tone.h"
#include "gfx/numeric.h"
#include "gfx/random.h"

namespace limnara {

void AbstractShapes(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int size, int layers, int /*colorIntensity*/,
                    int /*brightness*/, int /*contrast*/) {
  RandSeed = static_cast<std::uint32_t>(size + layers);
  // The shapes scale with the source as the main window shows it.
  const double scale = (size + 1) * static_cast<double>(ctx.Form1.Image1Width()) / 314;
  const int scaleFloor = static_cast<int>(std::floor(scale));

  // The shapes take their colours from src at points anywhere in dst.
  if (dst.Width() != src.Width() || dst.Height() != src.Height() || dst.Format() != PixelFormat::pf24bit) {
    dst = Bitmap(src.Width(), src.Height());
  }
  const int w = dst.Width(), h = dst.Height();
  Bitmap tmp(w, h);
  Canvas& canvas = tmp.canvas();
  canvas.Brush.Color = clWhite;
  canvas.Brush.Style = BrushStyle::bsSolid;
  canvas.Pen.Style = PenStyle::psSolid;
  canvas.FillRect({0, 0, w, h});
  dst.canvas().Draw(0, 0, tmp);
  ReportProgress(ctx, 0, 100, 1, 3);
  if (w == 0 || h == 0) {
    ReportProgress(ctx, 101, 100, 3, 3);
    return;
  }

  // At most 257 layers of 255 fit in 16 bits.
  const std::size_t rowValues = static_cast<std::size_t>(w) * 3;
  std::vector<std::uint16_t> sums(rowValues * h, 0);
  const int sbpp = src.BytesPerPixel();
  const int shapes = std::min((w / 40) * (h / 40), 100);

  int painted = 0;
  for (int j = 0; j <= layers; ++j) {
    tmp.Fill(clWhite);  // what drawing the still white dst onto it gives
    for (int k = 0; k <= shapes; ++k) {
      const int shapeSize = Random((layers - j) * 4 + scaleFloor);
      const int px = Random(w);
      const int py = Random(h);
      const std::uint8_t* p = src.ScanLine(py) + px * sbpp;
      const TColor colour = RGB(p[2], p[1], p[0]);
      canvas.Pen.Color = colour;
      canvas.Brush.Color = colour;
      const int s = shapeSize / 2;
      if (k % 4 == 0)
        canvas.FillRect({px - s, py - s, px + s, py + s});
      else
        canvas.Ellipse(px - s, py - s, px + s, py + s);
      if (k % 50 == 0) ctx.ProcessMessages();
    }
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* t = tmp.ScanLine(y);
      std::uint16_t* acc = sums.data() + rowValues * y;
      for (std::size_t i = 0; i < rowValues; ++i) acc[i] = static_cast<std::uint16_t>(acc[i] + t[i]);
    }
    ++painted;
    ctx.ProcessMessages();
    ReportProgress(ctx, j, layers, 1, 3);
    if (ctx.CancelRequested()) break;
  }
  tmp = Bitmap();

  // The mean of the layers, shifted by the brightness slider, for every possible sum.
  const int shift = ctx.TB(3) - 127;
  std::vector<std::uint8_t> average(65536);
  for (int v = 0; v < 65536; ++v) average[v] = static_cast<std::uint8_t>(ClampByte(v / painted + shift));
  // Column by column as far as the progress goes, a strip of columns at a time for the cache.
  constexpr int kStrip = 32;
  for (int x0 = 0; x0 < w; x0 += kStrip) {
    const int x1 = std::min(w, x0 + kStrip);
    for (int y = 0; y < h; ++y) {
      const std::uint16_t* acc = sums.data() + rowValues * y;
      std::uint8_t* d = dst.ScanLine(y);
      for (int i = x0 * 3; i < x1 * 3; ++i) d[i] = average[acc[i]];
    }
    for (int x = x0; x < x1; ++x) ReportProgress(ctx, x, w - 1, 2, 3);
  }

  ReportProgress(ctx, 33, 100, 3, 3);
  EnhanceContrast(ctx, dst, ctx.TB(4) / 2);
  ReportProgress(ctx, 67, 100, 3, 3);
  AdjustSaturation(ctx, dst, 2 * (ctx.TB(5) - 50));
  ReportProgress(ctx, 101, 100, 3, 3);
}

}  // namespace limnara
