#include "effects/vintage_photo.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "effects/effect_runtime.h"
#include "gfx/numeric.h"

namespace limnara {

namespace {

// n / d for 0 <= n < 2^32 / d through one multiplication: the blur divides by the same
// number millions of times per pass.
class ExactDivider {
 public:
  explicit ExactDivider(int d) : mul_((std::uint64_t{1} << 32) / static_cast<std::uint64_t>(d) + 1) {}
  int operator()(int n) const { return static_cast<int>((static_cast<std::uint64_t>(n) * mul_) >> 32); }

 private:
  std::uint64_t mul_;
};

// One pass of the blur, in place: every pixel takes its neighbours as the picture holds them
// at that moment, so the rows above and the pixel to the left already carry this pass.
void BlurPass(std::vector<std::uint8_t*>& rows, int w, int h, int weight, std::vector<int>& vertical,
              std::vector<int>& base) {
  const ExactDivider inner(weight + 8), border(weight + 5);
  const int bytes = w * 3;
  for (int y = 1; y + 1 < h; ++y) {
    const std::uint8_t* up = rows[y - 1];
    std::uint8_t* mid = rows[y];
    const std::uint8_t* down = rows[y + 1];
    // Everything but the left neighbour is known before the row starts; only that one
    // carries this pass's new value from pixel to pixel.
    for (int i = 0; i < bytes; ++i) vertical[i] = up[i] + down[i];
    for (int i = 3; i < bytes - 3; ++i)
      base[i] = vertical[i - 3] + vertical[i] + vertical[i + 3] + mid[i + 3] + weight * mid[i];
    int left0 = mid[0], left1 = mid[1], left2 = mid[2];
    for (int i = 3; i < bytes - 3; i += 3) {
      left0 = inner(base[i] + left0);
      left1 = inner(base[i + 1] + left1);
      left2 = inner(base[i + 2] + left2);
      mid[i] = static_cast<std::uint8_t>(left0);
      mid[i + 1] = static_cast<std::uint8_t>(left1);
      mid[i + 2] = static_cast<std::uint8_t>(left2);
    }
  }
  // The border rows and columns have five neighbours; a picture one pixel high or wide has
  // no row or column beside its border to take them from.
  if (h >= 2) {
    for (int edge = 0; edge < 2; ++edge) {
      std::uint8_t* row = rows[edge == 0 ? 0 : h - 1];
      const std::uint8_t* next = rows[edge == 0 ? 1 : h - 2];
      for (int i = 3; i < (w - 1) * 3; ++i) {
        const int n5 = row[i - 3] + row[i + 3] + next[i - 3] + next[i] + next[i + 3];
        row[i] = static_cast<std::uint8_t>(border(n5 + weight * row[i]));
      }
    }
  }
  if (w >= 2) {
    for (int edge = 0; edge < 2; ++edge) {
      const int x = edge == 0 ? 0 : (w - 1) * 3;
      const int beside = edge == 0 ? 3 : (w - 2) * 3;
      for (int y = 1; y + 1 < h; ++y) {
        for (int ch = 0; ch < 3; ++ch) {
          std::uint8_t& c = rows[y][x + ch];
          const int n5 = rows[y - 1][x + ch] + rows[y + 1][x + ch] + rows[y - 1][beside + ch] +
                         rows[y][beside + ch] + rows[y + 1][beside + ch];
          c = static_cast<std::uint8_t>(border(n5 + weight * c));
        }
      }
    }
  }
}

}  // namespace

void AddVignette(Bitmap& bmp) {
  bmp.SetPixelFormat(PixelFormat::pf24bit);
  const int w = bmp.Width(), h = bmp.Height();
  Bitmap mask(w, h);
  Canvas& canvas = mask.canvas();
  canvas.Pen.Style = PenStyle::psSolid;
  canvas.Pen.Width = 2;
  canvas.Brush.Style = BrushStyle::bsClear;
  // A picture of at most one pixel each way has no ring to darken: its mask stays white.
  const int r = std::max(w, h) / 2;
  if (r > 0) {
    for (int i = 0; i <= r; ++i) {
      const int a = (r - (16 * i) / 10) * 255 / r;
      canvas.Pen.Color = a < 0 ? clBlack : RGB(a, a, a);
      canvas.Ellipse(-i, -i, w + i, h + i);
    }
  }
  for (int y = 0; y < h; ++y) {
    std::uint8_t* p = bmp.ScanLine(y);
    const std::uint8_t* m = mask.ScanLine(y);
    for (int i = 0; i < w * 3; ++i) p[i] = static_cast<std::uint8_t>((p[i] * m[i]) >> 8);
  }
}

void VintagePhoto(EffectContext& ctx, Bitmap& src, Bitmap& dst) {
  ctx.Form1.Running = true;
  const bool preview = ctx.PreviewMode();
  src.SetPixelFormat(PixelFormat::pf24bit);
  if (!preview) AddVignette(src);

  // Only the paper's red channel is read; it repeats without its last column and row.
  const Bitmap& paper = ctx.Picture(RepositoryPicture::Image1);
  const int paperW = paper.Width(), paperH = paper.Height();
  const bool hasPaper = paperW > 0 && paperH > 0;
  const int paperBpp = paper.BytesPerPixel();
  const int repeatX = std::max(paperW - 1, 1), repeatY = std::max(paperH - 1, 1);

  const int w = src.Width(), h = src.Height();
  dst = Bitmap(w, h);
  dst.canvas().Pen.Color = clWhite;
  dst.canvas().Brush.Color = clWhite;

  const int blur = ctx.TB(2);
  const int weight = 255 - blur;
  const int passes = blur / 10 + 1;
  if (!preview) ReportProgress(ctx, 0, passes, 1, 2);
  std::vector<std::uint8_t*> rows(static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) rows[y] = src.ScanLine(y);
  std::vector<int> vertical(static_cast<std::size_t>(w) * 3), base(static_cast<std::size_t>(w) * 3);
  for (int k = 0; k < passes; ++k) {
    if (!preview) ReportProgress(ctx, k, passes, 1, 2);
    ctx.ProcessMessages();
    BlurPass(rows, w, h, weight, vertical, base);
  }
  if (!preview) ReportProgress(ctx, 0, w - 1, 2, 2);

  const int strength = ctx.TB(1), defects = ctx.TB(5), sepia = ctx.TB(3), brightness = ctx.TB(4);
  std::array<int, 256> paperShift{}, toned{}, blurred{}, coloured{}, greyed{};
  for (int v = 0; v < 256; ++v) {
    paperShift[v] = (190 - v) * defects / 50;
    toned[v] = v * strength / 255;
    blurred[v] = v * (255 - strength) / 255;
    coloured[v] = v * sepia / 255;
    greyed[v] = v * (255 - sepia) / 255;
  }
  // Column by column as far as messages and progress go; a strip of columns at a time row by
  // row for the cache, which changes nothing else: every pixel is toned on its own.
  constexpr int kStrip = 16;
  for (int x0 = 0; x0 < w; x0 += kStrip) {
    const int x1 = std::min(w, x0 + kStrip);
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* paperRow = hasPaper ? paper.ScanLine(y % repeatY) : nullptr;
      const std::uint8_t* s = rows[y] + x0 * 3;
      std::uint8_t* d = dst.ScanLine(y) + x0 * 3;
      for (int x = x0; x < x1; ++x, s += 3, d += 3) {
        const int b0 = s[0], g0 = s[1], r0 = s[2];
        const int e = hasPaper ? paperShift[paperRow[(x % repeatX) * paperBpp + 2]] : 0;
        const int f = ClampByte(r0 + e), g = ClampByte(g0 + e), b = ClampByte(b0 + e);
        const int sr = std::min((420 * f + 769 * g + 189 * b) / 1000, 255);
        const int sg = std::min((349 * f + 686 * g + 168 * b) / 1000, 255);
        const int sb = std::min((272 * f + 534 * g + 131 * b) / 1000, 255);
        const int red = toned[sr] + blurred[r0], green = toned[sg] + blurred[g0], blue = toned[sb] + blurred[b0];
        const int grey = greyed[(f + g + b) / 3] + brightness - 127;
        d[0] = static_cast<std::uint8_t>(ClampByte(coloured[blue] + grey));
        d[1] = static_cast<std::uint8_t>(ClampByte(coloured[green] + grey));
        d[2] = static_cast<std::uint8_t>(ClampByte(coloured[red] + grey));
      }
    }
    for (int x = x0; x < x1; ++x) {
      ctx.ProcessMessages();
      if (!preview) ReportProgress(ctx, x, w - 1, 2, 2);
    }
  }
  if (!preview) ReportProgress(ctx, 100, 100, 2, 2);
  ctx.Form1.Running = false;
}

}  // namespace limnara
