#include "painting/median_bilateral.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "effects/effect_runtime.h"
#include "effects/neighbourhood_filters.h"
#include "effects/tone.h"
#include "gfx/numeric.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"

namespace limnara {

namespace {

// The colour distance of q from a: the largest channel difference, red counting double.
inline int Distance(const std::uint8_t* q, const std::uint8_t* a) {
  return std::max({2 * std::abs(q[2] - a[2]), std::abs(q[1] - a[1]), std::abs(q[0] - a[0])});
}

}  // namespace

void MergeSimilarBlocks(Bitmap& bmp, int colourBlending, int offset) {
  const int w = bmp.Width(), h = bmp.Height();
  // The blocks of one grid share no pixel and each reads only its own four: block rows go to
  // every core.
  ParallelFor(std::max(h / 2 - 1, 0), RowGrain(2 * w), [&](int kBegin, int kEnd) {
    for (int k = kBegin; k < kEnd; ++k) {
      const int r0 = 2 * k + offset;
      std::uint8_t* upper = bmp.ScanLine(r0);
      std::uint8_t* lower = bmp.ScanLine(r0 + 1);
      for (int m = 0; m <= w / 2 - 2; ++m) {
        const int x = 2 * m + offset;
        std::uint8_t* a = upper + x * 3;
        std::uint8_t* others[3] = {upper + (x + 1) * 3, lower + x * 3, lower + (x + 1) * 3};
        // Brighter blocks merge more readily.
        const int threshold = colourBlending + (a[0] + a[1] + a[2]) / 30 - 25;
        bool member[3];
        int n = 1;
        int sum[3] = {a[0], a[1], a[2]};
        for (int q = 0; q < 3; ++q) {
          member[q] = Distance(others[q], a) < threshold;
          if (!member[q]) continue;
          ++n;
          for (int c = 0; c < 3; ++c) sum[c] += others[q][c];
        }
        if (n < 2) continue;
        std::uint8_t mean[3];
        for (int c = 0; c < 3; ++c) {
          // A remainder of exactly half rounds down.
          int v = sum[c] / n;
          if (sum[c] % n > (n >> 1)) ++v;
          mean[c] = static_cast<std::uint8_t>(std::min(v, 255));
        }
        std::copy(mean, mean + 3, a);
        for (int q = 0; q < 3; ++q)
          if (member[q]) std::copy(mean, mean + 3, others[q]);
      }
    }
  });
}

void MedianBilateralPainting(EffectContext& ctx, Bitmap& src, Bitmap& dst, int phase, int phases) {
  RandSeed = 1969;
  const int w = src.Width(), h = src.Height();
  dst.SetPixelFormat(PixelFormat::pf24bit);
  dst.SetSize(w, h);
  dst.canvas().Pen.Color = clWhite;
  dst.canvas().Brush.Color = clWhite;
  dst.canvas().Brush.Style = BrushStyle::bsSolid;
  dst.canvas().FillRect({0, 0, w, h});

  const bool preview = ctx.PreviewMode();
  Soften(src);
  AdjustSaturation(ctx, src, 15);
  if (!preview) ctx.ProcessMessages();
  if (ctx.CancelRequested()) return;
  EnhanceContrast(ctx, src, 25);
  if (!preview) ctx.ProcessMessages();
  if (ctx.CancelRequested()) return;
  dst.Assign(src);

  const int blending = ctx.TB(1);
  const int passes = ctx.TB(5);
  for (int p = 0; p <= passes; ++p) {
    if (!preview) {
      ReportProgress(ctx, p, passes, phase, phases);
      ctx.ProcessMessages();
      if (ctx.CancelRequested()) return;
    }
    MergeSimilarBlocks(dst, blending, p % 2);
  }

  // Row 0 and column 0 keep their colour, as under the paper texture.
  const int shift = ctx.TB(3) - 127;
  ParallelFor(h - 1, RowGrain(w), [&](int begin, int end) {
    for (int y = begin + 1; y <= end; ++y) {
      std::uint8_t* row = dst.ScanLine(y);
      for (int x = 3; x < w * 3; ++x) row[x] = static_cast<std::uint8_t>(ClampByte(row[x] + shift));
    }
  });
  if (ctx.Form4.CheckBox2()) Soften(dst);
  for (int i = 0; i < 3; ++i) Sharpen(dst);
  if (ctx.Form4.CheckBox3()) ApplyPaperTexture(dst, ctx.Form1.Image4(), TextureStrength(ctx.Form4.ComboBox2()));
}

}  // namespace limnara
