#include "effects/linear_halftone.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/effect_runtime.h"

namespace limnara {

namespace {

struct Rgb {
  int r, g, b;
};

}  // namespace

void LinearHalftone(EffectContext& ctx, const Bitmap& src, Bitmap& dst) {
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

  int x0 = 0, y0 = 0;
  double c = 0.0, d = 0.2;
  Rgb prev{255, 255, 255};
  if (!preview) ReportProgress(ctx, 0, h, 2, 3);
  // A band always starts at column 0 and reads up to column cell + half - 1: a narrower
  // picture gets no band at all.
  if (w < cell + half) return;

  std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(std::max(h, 0)));
  for (int y = 0; y < h; ++y) rows[y] = src.ScanLine(y);

  while (y0 < h - cell - half - 1) {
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
    const Rgb line{s[2] * intensity / 100 + grey, s[1] * intensity / 100 + grey, s[0] * intensity / 100 + grey};
    canvas.Pen.Color = RGB(line.r, line.g, line.b);
    const int yc = y0 + cell + half;
    const int target = darkness / darknessStep;

    for (int x = x0; x < x0 + cell; ++x) {
      const int body = static_cast<int>(std::floor(c / 2));
      canvas.MoveTo(x, yc - body);
      canvas.LineTo(x, yc + body);
      // The fractional part of the thickness fades the two end pixels towards white, and
      // mixing in the previous column's ends smooths the steps between columns.
      const int f = static_cast<int>(std::floor(255 * c - 255 * std::floor(c)));
      const Rgb faded{(line.r * f + (255 - f) * 255) / 255, (line.g * f + (255 - f) * 255) / 255,
                      (line.b * f + (255 - f) * 255) / 255};
      const TColor end = RGB((line.r + faded.r + prev.r) / 3, (line.g + faded.g + prev.g) / 3,
                             (line.b + faded.b + prev.b) / 3);
      const int reach = static_cast<int>(std::ceil(c / 2));
      canvas.SetPixel(x, yc - reach, end);
      canvas.SetPixel(x, yc + reach - 1, end);
      prev = faded;

      // Follow the darkness in accelerating steps; settle once within a step of it.
      const double whole = std::floor(c);
      if (target - d > whole) {
        c += d;
        d += 0.07;
      } else if (whole > target + d) {
        c -= d;
        d += 0.07;
      } else {
        d = 0.2;
      }
      d = std::min(d, 2.5);
      if (cell > 15) c = std::min(c, cell - 1.5);
      c = std::max(c, 1.1);
    }

    x0 += cell;
    if (x0 > w - cell - half) {
      x0 = 0;
      y0 += cell;
      c = 0.0;
      d = 0.2;
    }
    if (y0 % 50 == 0 && !preview) ReportProgress(ctx, y0, h, 2, 3);
    if (y0 % 100 == 0) ctx.ProcessMessages();
  }
}

}  // namespace limnara
