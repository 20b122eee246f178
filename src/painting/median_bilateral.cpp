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

// The merged colour of n members from a channel's sum: the sum div n, plus 1 when the
// remainder is more than half (exactly half rounds down), at most 255; one table for the
// divisions the blocks would otherwise make.
struct MeanTable {
  std::uint8_t of[5][4 * 255 + 1];
};

const MeanTable& Means() {
  static const MeanTable table = [] {
    MeanTable t{};
    for (int n = 2; n <= 4; ++n)
      for (int sum = 0; sum <= 4 * 255; ++sum) {
        int v = sum / n;
        if (sum % n > (n >> 1)) ++v;
        t.of[n][sum] = static_cast<std::uint8_t>(std::min(v, 255));
      }
    return t;
  }();
  return table;
}

}  // namespace

void MergeSimilarBlocks(Bitmap& bmp, int colourBlending, int offset) {
  const int w = bmp.Width(), h = bmp.Height();
  const MeanTable& means = Means();
  // The blocks of one grid share no pixel and each reads only its own four: block rows go to
  // every core. The numbers are captured as copies: the bytes the blocks write could otherwise
  // stand for any of them, to be read again after every write.
  auto blockRows = [&bmp, &means, w, colourBlending, offset](int kBegin, int kEnd) {
    const int lastBlock = w / 2 - 2;
    for (int k = kBegin; k < kEnd; ++k) {
      const int r0 = 2 * k + offset;
      std::uint8_t* upper = bmp.ScanLine(r0) + offset * 3;
      std::uint8_t* lower = bmp.ScanLine(r0 + 1) + offset * 3;
      for (int m = 0; m <= lastBlock; ++m) {
        const int x = 2 * m;
        std::uint8_t* a = upper + x * 3;
        std::uint8_t* b = a + 3;
        std::uint8_t* c = lower + x * 3;
        std::uint8_t* d = c + 3;
        const int a0 = a[0], a1 = a[1], a2 = a[2];
        // Brighter blocks merge more readily.
        const int threshold = colourBlending + (a0 + a1 + a2) / 30 - 25;
        // The colour distance from a: the largest channel difference, red counting double.
        auto distance = [&](const std::uint8_t* q) {
          return std::max({2 * std::abs(q[2] - a2), std::abs(q[1] - a1), std::abs(q[0] - a0)});
        };
        const bool inB = distance(b) < threshold, inC = distance(c) < threshold, inD = distance(d) < threshold;
        if (!(inB || inC || inD)) continue;
        // The members' sums, then the merged colour written into each member.
        int s0 = a0, s1 = a1, s2 = a2;
        auto add = [&](bool in, const std::uint8_t* q) {
          if (!in) return;
          s0 += q[0];
          s1 += q[1];
          s2 += q[2];
        };
        add(inB, b);
        add(inC, c);
        add(inD, d);
        const std::uint8_t* mean = means.of[1 + inB + inC + inD];
        const std::uint8_t m0 = mean[s0], m1 = mean[s1], m2 = mean[s2];
        auto put = [&](bool in, std::uint8_t* q) {
          if (!in) return;
          q[0] = m0;
          q[1] = m1;
          q[2] = m2;
        };
        put(true, a);
        put(inB, b);
        put(inC, c);
        put(inD, d);
      }
    }
  };
  // Four times the usual grain: a preview's crop stays on the calling thread.
  ParallelFor(std::max(h / 2 - 1, 0), 4 * RowGrain(2 * w), blockRows);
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
  ParallelFor(h - 1, 4 * RowGrain(w), [&](int begin, int end) {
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
