/*
 * Blends two equally sized pictures channel by channel through a table computed once from the
 * effect's settings, then replaces the result only after every row is done.
 */
#include "effects/merge_source_result.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "effects/effect_runtime.h"

namespace limnara {

void MergeSourceAndResult(EffectContext& ctx, const Bitmap& src, Bitmap& res) {
  if (src.Width() != res.Width() || src.Height() != res.Height()) return;
  ReportProgress(ctx, 0, 100, 1, 1);
  const int blend = ctx.TB(1), multiply = ctx.TB(2);
  // Odd minus even, so this is never zero; a setting of 50 gives 255, a plain multiply.
  const int divisor = 455 - 4 * ctx.TB(5);

  // Each output channel depends only on the source and result channel: one table for all.
  std::vector<std::uint8_t> table(256 * 256);
  for (int s = 0; s < 256; ++s)
    for (int r = 0; r < 256; ++r) {
      const int mix = blend * r / 255 + s * (255 - blend) / 255;
      // With divisor 255, s = 200 and r = 100 give 78; with 55 they give 363, cut to 255.
      const int product = std::min(s * r / divisor, 255);
      table[s * 256 + r] = static_cast<std::uint8_t>(product * multiply / 255 + mix * (255 - multiply) / 255);
    }

  const int w = src.Width(), h = src.Height();
  const int sbpp = src.BytesPerPixel(), rbpp = res.BytesPerPixel();
  Bitmap out(w, h);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* s = src.ScanLine(y);
    const std::uint8_t* r = res.ScanLine(y);
    std::uint8_t* o = out.ScanLine(y);
    // The inputs may differ in pixel size, so each pointer has its own step; bytes past the third
    // are ignored.
    for (int x = 0; x < w; ++x, s += sbpp, r += rbpp, o += 3)
      for (int c = 0; c < 3; ++c) o[c] = table[s[c] * 256 + r[c]];
  }
  ReportProgress(ctx, 100, 100, 1, 1);
  res.Assign(out);
  ctx.Form1.Running = false;
}

}  // namespace limnara
