#include "painting/painting10.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/neighbourhood_filters.h"
#include "effects/tone.h"
#include "gfx/numeric.h"
#include "gfx/random.h"

namespace limnara {

namespace painting10 {

int FirstT(int tb2) { return 1800 + std::min(tb2 / 2, 50); }

int Repetitions(int w, int h) {
  return std::max<int>(1, static_cast<int>(static_cast<std::int64_t>(w / 20) * (h / 20) / 100));
}

int Steps(int t, int t1) {
  if (t > 1570) return 0;
  const int steps = (1600 - t) / 40;
  return t <= t1 + 500 ? 3 * steps : steps;
}

int AttemptsPerRepetition(int steps, int tb2) {
  return std::max(0, static_cast<int>(static_cast<std::int64_t>(steps) * tb2 / 40)) + 1;
}

}  // namespace painting10

namespace {

// The 3-D brush with its alpha scaled by the strength of the effect.
struct Brush3D {
  int width = 0;
  int height = 0;
  int halfWidth = 0;
  int halfHeight = 0;
  std::vector<std::uint8_t> alpha;   // row by row
  std::vector<std::uint8_t> inverse; // 255 - the red byte

  Brush3D(const Bitmap& picture, int t3) {
    Bitmap copy(picture);
    copy.SetPixelFormat(PixelFormat::pf32bit);
    width = copy.Width();
    height = copy.Height();
    halfWidth = width / 2;
    halfHeight = height / 2;
    alpha.resize(static_cast<std::size_t>(width) * height);
    inverse.resize(alpha.size());
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = copy.ScanLine(y);
      for (int x = 0; x < width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * width + x;
        alpha[i] = static_cast<std::uint8_t>(std::min(255, row[x * 4 + 3] * t3 / 255));
        inverse[i] = static_cast<std::uint8_t>(255 - row[x * 4 + 2]);
      }
    }
  }
};

// One pixel of a stroke's stamp: where it lies against the path point and what it paints.
struct StampPixel {
  int dx;
  int opacity;  // before the fade
  int inverse;
  int shade[3];  // blue, green, red
};

struct StampRow {
  int dy;
  std::vector<StampPixel> pixels;  // by rising dx
};

void PaintStrokes(EffectContext& ctx, Bitmap& src, Bitmap& dst, int tb1, int tb2, int tb5, int tb3, int tb4,
                  bool previewVariant) {
  using namespace painting10;
  RandSeed = 69006;
  src.SetPixelFormat(PixelFormat::pf24bit);
  dst.Assign(src);
  const int w = src.Width(), h = src.Height();
  dst.canvas().Brush.Color = clWhite;
  dst.canvas().Brush.Style = BrushStyle::bsSolid;
  dst.canvas().FillRect({0, 0, w, h});

  StartPreviewOnWhite(ctx);
  ReportProgress(ctx, 0, 100, 1, 1);
  AdjustSaturation(ctx, src, (tb4 - 128) * 100 / 128);

  const int t1 = 4 * tb1;
  const int t3 = tb3 / 2 + 128;
  const int g3 = t3 / 3;
  const Brush3D brush(ctx.Picture(RepositoryPicture::PaintBrush3D), t3);
  const int repetitions = Repetitions(w, h);
  const int strokeFactor = ctx.Form4.CheckBox8() ? (previewVariant ? 2 : 3) : 1;
  // The edge needs a neighbour on every side of the point, which is drawn from 1 to size - 2.
  const bool roomForStrokes = w >= 3 && h >= 3;

  auto at = [](Bitmap& bmp, int x, int y) { return bmp.ScanLine(y) + x * 3; };
  int lastLength = 0, lastWidth = 0;  // of the last stroke that passed the edge test
  int completed = 0;                  // attempts the last stroke loop completed within budget
  std::vector<StampRow> stamp;

  // One stroke attempt; false when the stroke ran over its budget of mismatching pixels.
  auto attempt = [&](int t) {
    int x = 0, y = 0;
    if (t < 1500) {
      x = Random(w - 2) + 1;
      y = Random(h - 2) + 1;
    } else {
      for (int d = 0; d < 250; ++d) {
        x = Random(w - 2) + 1;
        y = Random(h - 2) + 1;
        const std::uint8_t* p = at(dst, x, y);
        if (p[0] == 255 && p[1] == 255 && p[2] == 255) break;
      }
    }

    int gy[3], gx[3];
    {
      const std::uint8_t* up = at(src, x - 1, y - 1);
      const std::uint8_t* mid = at(src, x - 1, y);
      const std::uint8_t* down = at(src, x - 1, y + 1);
      for (int c = 0; c < 3; ++c) {
        gy[c] = 3 * up[c] + 10 * up[3 + c] + 3 * up[6 + c] - 3 * down[c] - 10 * down[3 + c] - 3 * down[6 + c];
        gx[c] = 3 * up[c] - 3 * up[6 + c] + 10 * mid[c] - 10 * mid[6 + c] + 3 * down[c] - 3 * down[6 + c];
      }
    }
    const int qy = std::max({gy[0], gy[1], gy[2]});
    const int ux = std::max({gx[0], gx[1], gx[2]});
    const int mag = std::abs(ux) + std::abs(qy);

    const int r = Random(tb5);
    if (mag < 10 * tb5 - r && t < 1700) return true;

    const int m2 = (mag >> 7) + 1;
    const int divisor = std::min(Random(std::max(0, (lastWidth + lastLength) / 6 - m2 / 4)) + 1, 5);
    const std::uint8_t* colour = at(src, x, y);
    int light[3];
    for (int c = 0; c < 3; ++c) light[c] = std::min(255, 2 * colour[c]);
    double a;
    if (m2 <= 1)
      a = Random(628) / 100.0;
    else
      a = static_cast<double>(ArcTan2(static_cast<float>(qy), static_cast<float>(ux))) + 1.5707;
    int len = Random(m2 / 2 + t / 80) + 2;
    int wd = Random(t / 65) + 1;
    if (t >= 1700) {
      len = std::max(std::min(len * 180 / 100, brush.width), 20);
      wd = std::max(std::min(wd * 220 / 100, brush.height), 20);
    }
    len *= strokeFactor;
    wd *= strokeFactor;

    const int along = Floor(std::cos(a) * len), across = Floor(std::sin(a) * len);
    int x0 = x - along, y0 = y - across;
    const int x1 = x + along, y1 = y + across;
    if (!previewVariant) {
      x0 = std::min(std::max(x0, 0), w - 1);
      y0 = std::min(std::max(y0, 0), h - 1);
    }
    if (wd >= brush.height) wd = brush.height - 1;
    const int rx = std::min(brush.halfWidth, wd * 143 / 100);
    const int ry = std::min(brush.halfHeight, wd * 143 / 100);
    lastLength = len;
    lastWidth = wd;
    std::int64_t bad = 0;
    const std::int64_t budget = static_cast<std::int64_t>(t > 1700 ? 3 : 1) * wd * len;

    // Everything but the fade depends only on the brush pixel: collect the stamp once.
    const bool fine = t <= t1 + g3 + 50 && wd <= 25 && len <= 25 && m2 >= 10;
    const bool smallOnStrongEdge = wd < 5 && len < 5 && m2 > 16;
    stamp.clear();
    const std::int64_t wd2 = static_cast<std::int64_t>(wd) * wd;
    for (int dy = -ry; dy <= ry - 1; ++dy) {
      StampRow row{dy, {}};
      for (int dx = -rx; dx <= rx - 1; ++dx) {
        if (wd < 0 || static_cast<std::int64_t>(dx) * dx + static_cast<std::int64_t>(dy) * dy > wd2) continue;
        const std::size_t i = static_cast<std::size_t>(brush.halfHeight + dy) * brush.width + brush.halfWidth + dx;
        const int alpha = brush.alpha[i];
        if (alpha < 15) continue;
        StampPixel p{dx, t > 1700 ? alpha * 10 / 15 : alpha / divisor, brush.inverse[i], {}};
        for (int c = 0; c < 3; ++c) p.shade[c] = (colour[c] * alpha + light[c] * (256 - alpha)) >> 8;
        row.pixels.push_back(p);
      }
      stamp.push_back(std::move(row));
    }

    const std::int64_t pl = Floor(std::sqrt(static_cast<double>(static_cast<std::int64_t>(y1 - y0) * (y1 - y0) +
                                                                static_cast<std::int64_t>(x1 - x0) * (x1 - x0))));
    for (std::int64_t s = 1; s <= pl && bad <= budget; ++s) {
      const int cx = static_cast<int>((x1 * s + (pl - s) * x0) / pl);
      const int cy = static_cast<int>((y1 * s + (pl - s) * y0) / pl);
      const int xlo = std::max(0, cx - rx), xhi = std::min(w - 1, cx + rx - 1);
      for (const StampRow& row : stamp) {
        const int yy = cy + row.dy;
        if (yy < 0 || yy > h - 1) continue;
        const std::uint8_t* under = src.ScanLine(yy);
        std::uint8_t* paint = dst.ScanLine(yy);
        for (const StampPixel& p : row.pixels) {
          const int xx = cx + p.dx;
          if (xx < xlo) continue;
          if (xx > xhi) break;
          const std::uint8_t* u = under + xx * 3;
          const int diff = std::abs(u[0] - p.shade[0]) + std::abs(u[1] - p.shade[1]) + std::abs(u[2] - p.shade[2]) + 1;
          if (diff >= 500) ++bad;
          if (t < 1700 && bad > budget) break;
          int o = p.opacity;
          if (fine)
            o -= diff * 10 / 22;
          else if (diff <= g3 || smallOnStrongEdge)
            o -= diff * 10 / 18;
          else
            o -= diff * 10 / 12;
          o = ClampInt(o, 0, 255);
          if (o < 5) continue;
          std::uint8_t* d = paint + xx * 3;
          for (int c = 0; c < 3; ++c)
            d[c] = static_cast<std::uint8_t>(((256 - o) * d[c] + ((o * p.inverse * p.shade[c]) >> 8)) >> 8);
        }
        if (bad > budget) break;
      }
    }
    return bad <= budget;
  };

  for (int t = FirstT(tb2); t >= t1; --t) {
    const int attempts = AttemptsPerRepetition(Steps(t, t1), tb2);
    for (int rep = 0; rep < repetitions; ++rep) {
      if (t % 2 == 0) {
        if (ctx.CancelRequested()) {
          ReportProgress(ctx, 101, 100, 1, 1);
          return;
        }
        for (int j = 0; roomForStrokes && j < attempts; ++j) {
          if (!attempt(t)) break;
          ctx.ProcessMessages();
          completed = j + 1;
        }
      }
      if ((t + completed) % (35 - t / 120) == 0) {
        if (ctx.Form4.Visible()) {
          ShowInPreview(ctx, dst);
          DrawPreviewProgress(ctx, (1850 - t) * 200 / 1850);
        } else {
          ctx.Form1.RefreshImage2();
          ctx.ProcessMessages();
          ReportProgress(ctx, 1850 - t, 1850 - t1, 1, 1);
        }
      }
    }
  }

  Sharpen(dst);
  Sharpen(dst);
  Sharpen(dst);
  ReportProgress(ctx, 101, 100, 1, 1);
}

}  // namespace

void Painting10Strokes(EffectContext& ctx, Bitmap& src, Bitmap& dst, int tb1, int tb2, int tb5, int tb3, int tb4) {
  PaintStrokes(ctx, src, dst, tb1, tb2, tb5, tb3, tb4, false);
}

void Painting10StrokesPreview(EffectContext& ctx, Bitmap& src, Bitmap& dst, int tb1, int tb2, int tb5, int tb3,
                              int tb4) {
  PaintStrokes(ctx, src, dst, tb1, tb2, tb5, tb3, tb4, true);
}

}  // namespace limnara
