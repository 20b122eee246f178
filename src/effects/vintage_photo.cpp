#include "effects/vintage_photo.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "effects/effect_runtime.h"
#include "gfx/numeric.h"
#include "gfx/thread_pool.h"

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

// How far a band's last row is finished, on a cache line of its own.
struct alignas(64) BandProgress {
  std::atomic<int> done{1};
};

// Waits until a band's progress reaches `wanted`: a short spin, as the band above is at work
// and usually a step ahead, then asleep until it tells.
void WaitFor(const std::atomic<int>& done, int wanted) {
  for (int spin = 0; spin < 2000; ++spin) {
    if (done.load(std::memory_order_acquire) >= wanted) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  for (int seen = done.load(std::memory_order_acquire); seen < wanted; seen = done.load(std::memory_order_acquire))
    done.wait(seen, std::memory_order_acquire);
}

// The inside of one pass of the blur, in place: every pixel takes its neighbours as the
// picture holds them at that moment, so the row above and the pixel to the left already carry
// this pass, the pixel to the right and the row below not yet. A pixel thus needs the row
// above finished one column past it, and the row below must not have reached it yet.
// Bands of rows go to the threads in order. A band walks across the picture in steps, each
// row one column behind the row above it (so each row finds the row above finished one column
// past its own end), and its first row waits for the band above to have finished its last
// row one column further: every pixel sees exactly the values the row-by-row walk gives it.
void BlurInside(std::vector<std::uint8_t*>& rows, int w, int h, int weight) {
  if (w < 3 || h < 3) return;
  const ExactDivider inner(weight + 8);
  constexpr int kStep = 256, kBandRows = 16;
  const int end = w - 1;  // the inside columns are 1 to w - 2, the rows 1 to h - 2
  const int bands = (h - 2 + kBandRows - 1) / kBandRows;
  // How far the last row of each band is finished; row 0 changes only after the inside.
  std::vector<BandProgress> lastRowDone(static_cast<std::size_t>(bands));
  std::atomic<int> nextBand{0};
  // A picture of a few steps across gives the bands nothing to do side by side (a preview's
  // crop is one step): the calling thread walks it alone.
  const int lanes = w < 4 * kStep ? 1 : ThreadCount();
  ParallelFor(lanes, 1, [&](int, int) {
    int base[kStep * 3];
    int front[kBandRows], left[kBandRows][3];
    for (int band = nextBand.fetch_add(1); band < bands; band = nextBand.fetch_add(1)) {
      const int top = 1 + band * kBandRows, count = std::min(kBandRows, h - 1 - top);
      for (int r = 0; r < count; ++r) {
        front[r] = 1;
        for (int c = 0; c < 3; ++c) left[r][c] = rows[top + r][c];
      }
      for (int step = 0; front[count - 1] < end; ++step) {
        for (int r = 0; r < count; ++r) {
          const int xa = front[r], xb = std::clamp(1 + (step + 1) * kStep - r, 1, end);
          if (xb <= xa) continue;
          if (r == 0 && band > 0) WaitFor(lastRowDone[band - 1].done, std::min(xb + 1, end));
          const int y = top + r;
          const std::uint8_t* up = rows[y - 1];
          std::uint8_t* mid = rows[y];
          const std::uint8_t* down = rows[y + 1];
          // Everything but the left neighbour is known before the step; only that one
          // carries this pass's new value from pixel to pixel.
          const int first = xa * 3, bytes = (xb - xa) * 3;
          for (int k = 0; k < bytes; ++k) {
            const int i = first + k;
            base[k] =
                up[i - 3] + up[i] + up[i + 3] + down[i - 3] + down[i] + down[i + 3] + mid[i + 3] + weight * mid[i];
          }
          // In locals: the bytes written could otherwise stand for them, to be read again
          // after every write.
          const ExactDivider divide = inner;
          int left0 = left[r][0], left1 = left[r][1], left2 = left[r][2];
          std::uint8_t* out = mid + first;
          for (int k = 0; k < bytes; k += 3) {
            left0 = divide(base[k] + left0);
            left1 = divide(base[k + 1] + left1);
            left2 = divide(base[k + 2] + left2);
            out[k] = static_cast<std::uint8_t>(left0);
            out[k + 1] = static_cast<std::uint8_t>(left1);
            out[k + 2] = static_cast<std::uint8_t>(left2);
          }
          left[r][0] = left0;
          left[r][1] = left1;
          left[r][2] = left2;
          front[r] = xb;
        }
        lastRowDone[band].done.store(front[count - 1], std::memory_order_release);
        lastRowDone[band].done.notify_all();
      }
    }
  });
}

// One pass of the blur: the inside, then the border rows and columns with their five
// neighbours, as they stand after the inside.
void BlurPass(std::vector<std::uint8_t*>& rows, int w, int h, int weight) {
  BlurInside(rows, w, h, weight);
  const ExactDivider border(weight + 5);
  // A picture one pixel high or wide has no row or column beside its border to take them from.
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
  // A picture of at most one pixel each way has no ring to darken: its mask stays white.
  const int r = std::max(w, h) / 2;
  // The mask is drawn band of rows by band of rows, each band on every ring in the rings'
  // order: a ring's outline on a row depends on that row alone, and the rows of a band are
  // drawn on a picture of their own with the rings moved up by the band's top (a whole number,
  // so every span is the same), so each band's mask is the whole mask's rows.
  constexpr int kBandRows = 32;
  const int bands = (h + kBandRows - 1) / kBandRows;
  ParallelFor(bands, 1, [&](int begin, int end) {
    for (int band = begin; band < end; ++band) {
      const int top = band * kBandRows, rows = std::min(kBandRows, h - top);
      Bitmap mask(w, rows);
      Canvas& canvas = mask.canvas();
      canvas.Pen.Style = PenStyle::psSolid;
      canvas.Pen.Width = 2;
      canvas.Brush.Style = BrushStyle::bsClear;
      if (r > 0) {
        for (int i = 0; i <= r; ++i) {
          const int a = (r - (16 * i) / 10) * 255 / r;
          canvas.Pen.Color = a < 0 ? clBlack : RGB(a, a, a);
          canvas.Ellipse(-i, -i - top, w + i, h + i - top);
        }
      }
      for (int y = 0; y < rows; ++y) {
        std::uint8_t* p = bmp.ScanLine(top + y);
        const std::uint8_t* m = mask.ScanLine(y);
        for (int i = 0; i < w * 3; ++i) p[i] = static_cast<std::uint8_t>((p[i] * m[i]) >> 8);
      }
    }
  });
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
  for (int k = 0; k < passes; ++k) {
    if (!preview) ReportProgress(ctx, k, passes, 1, 2);
    ctx.ProcessMessages();
    BlurPass(rows, w, h, weight);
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
  // Column by column as far as messages and progress go. Every pixel is toned on its own, so a
  // band of columns is toned row by row on every core, then its columns' polls and progress
  // follow in order.
  auto tone = [&](int x0, int x1, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const std::uint8_t* paperRow = hasPaper ? paper.ScanLine(y % repeatY) : nullptr;
      const std::uint8_t* s = rows[y] + x0 * 3;
      std::uint8_t* d = dst.ScanLine(y) + x0 * 3;
      int px = x0 % repeatX;  // the paper's column, x mod repeatX
      for (int x = x0; x < x1; ++x, s += 3, d += 3) {
        const int b0 = s[0], g0 = s[1], r0 = s[2];
        const int e = hasPaper ? paperShift[paperRow[px * paperBpp + 2]] : 0;
        if (++px == repeatX) px = 0;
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
  };
  constexpr int kBand = 256;
  for (int x0 = 0; x0 < w; x0 += kBand) {
    const int x1 = std::min(w, x0 + kBand);
    // Four times the usual grain: a preview's crop stays on the calling thread.
    ParallelFor(h, 4 * RowGrain(x1 - x0), [&](int y0, int y1) { tone(x0, x1, y0, y1); });
    for (int x = x0; x < x1; ++x) {
      ctx.ProcessMessages();
      if (!preview) ReportProgress(ctx, x, w - 1, 2, 2);
    }
  }
  if (!preview) ReportProgress(ctx, 100, 100, 2, 2);
  ctx.Form1.Running = false;
}

}  // namespace limnara
