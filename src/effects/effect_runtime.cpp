/*
 * Shared services for the effect routines: progress reporting, showing partial results in the
 * result pane or the preview, paper grain on finished pictures and byte tables of the paint
 * textures. A full run reports through ReportProgress, while a preview stretches its drawing with
 * ShowInPreview and then calls DrawPreviewProgress, which also refreshes the window. The two
 * texture tables and their loaded flag are program-wide state filled by LoadPaintTextures.
 */
#include "effects/effect_runtime.h"

#include <algorithm>

#include "effects/neighbourhood_filters.h"
#include "gfx/numeric.h"
#include "gfx/thread_pool.h"

namespace limnara {

PaintTextureTable WatercolorTextureTable;
PaintTextureTable ImpastoTextureTable;

namespace {
bool texturesLoaded = false;
}

// Each phase gets an equal part of the scale: current 50 of 100 in phase 2 of 2 gives step 50,
// then (50 + 100) / 2 = 75. phases must not be zero, which ReportProgress checks first.
int ProgressPosition(int current, int total, int phase, int phases) {
  // A zero total (a rotation of a one-row picture can make one) counts as done.
  const std::int64_t step = total != 0 ? static_cast<std::int64_t>(current) * 101 / total : 101;
  return static_cast<int>((step + (static_cast<std::int64_t>(phase) - 1) * 100) / phases);
}

void ReportProgress(EffectContext& ctx, int current, int total, int phase, int phases) {
  MainWindowServices& form1 = ctx.Form1;
  if (!form1.Running || phases == 0 || form1.QuietRun) return;
  if (current == 0 && phase == 1) form1.ProgressBegin();
  // Only the last phase ends the display; an earlier phase that reaches its total just moves the
  // bar.
  if (current >= total && phase >= phases) {
    form1.ProgressEnd();
    return;
  }
  form1.ProgressShow(ProgressPosition(current, total, phase, phases));
  if (current < total) {
    const int shown = form1.ShownPercent();
    if (shown >= form1.StopPercent() && !ctx.Form2.CancelRequested) form1.PercentTimerTimer();
  }
}

void CopyToResultPane(EffectContext& ctx, const Bitmap& bmp, const TRect& r) {
  Canvas& pane = ctx.Form1.Image2().canvas();
  // Bands are counted from r.top and share no rows, so workers never write the same pixels.
  ParallelFor(r.Height(), RowGrain(r.Width()), [&](int begin, int end) {
    const TRect band{r.left, r.top + begin, r.right, r.top + end};
    pane.CopyRect(band, bmp, band);
  });
  ctx.Form1.RefreshImage2();
}

// Does not refresh the window itself.
void ShowInPreview(EffectContext& ctx, const Bitmap& bmp) {
  if (!ctx.Form4.Visible()) return;
  Bitmap& preview = ctx.Form4.Image2();
  preview.canvas().StretchDraw({1, 1, preview.Width() - 1, preview.Height() - 1}, bmp);
}

void StartPreviewProgress(EffectContext& ctx) {
  Canvas& c = ctx.Form4.Image2().canvas();
  c.MoveTo(0, 200);
  c.Pen.Color = kPreviewProgressColor;
}

void StartPreviewOnWhite(EffectContext& ctx) {
  StartPreviewProgress(ctx);
  Canvas& c = ctx.Form4.Image2().canvas();
  c.Brush.Color = clWhite;
  if (!ctx.PreviewMode()) return;
  c.FillRect({1, 1, 199, 199});
  ctx.Form4.RefreshImage2();
  ctx.ProcessMessages();
}

// p is a length in pixels across the 200-wide preview, not a percentage: level 3 of 10 is passed
// as 60.
void DrawPreviewProgress(EffectContext& ctx, int p) {
  Canvas& c = ctx.Form4.Image2().canvas();
  c.Pen.Color = kPreviewProgressColor;
  c.MoveTo(0, 198);
  c.LineTo(p, 198);
  c.MoveTo(0, 199);
  c.LineTo(p, 199);
  ctx.Form4.RefreshImage2();
}

int TextureStrength(int comboIndex) {
  switch (comboIndex) {
    case 0: return 64;
    case 1: return 128;
    case 2: return 256;
    // Strength 0 makes ApplyPaperTexture leave every pixel as it was.
    default: return 0;
  }
}

void ApplyPaperTexture(Bitmap& dst, const Bitmap& tile, int strength, PaperTiling tiling) {
  const int skip = tiling == PaperTiling::WholeTile ? 0 : 1;
  const int tw = tile.Width() - skip, th = tile.Height() - skip;
  if (tw <= 0 || th <= 0 || dst.Format() != PixelFormat::pf24bit) return;
  // Tile value 128 is neutral at strengths 64, 128 and 256 (factors 5, 10 and 20): at 128, c + 128
  // - 10 * 128 / 10 = c. Darker grain lightens the picture, lighter grain darkens it.
  const int factor = strength * 10 / 128;
  const int tbpp = tile.BytesPerPixel();
  // c + S - factor * t / 10 depends only on (c, t): one table for the whole pass.
  static thread_local int lastStrength = -1;
  static thread_local std::array<std::uint8_t, 256 * 256> table;
  if (lastStrength != strength) {
    for (int t = 0; t < 256; ++t)
      for (int c = 0; c < 256; ++c) table[t * 256 + c] = static_cast<std::uint8_t>(ClampByte(strength + c - factor * t / 10));
    lastStrength = strength;
  }
  const int w = dst.Width(), h = dst.Height();
  // The workers read the calling thread's table.
  const std::array<std::uint8_t, 256 * 256>& levels = table;
  // Index 0 stands for row 1: row 0 and column 0 keep their colours.
  ParallelFor(h - 1, RowGrain(w), [&](int begin, int end) {
    for (int y = begin + 1; y <= end; ++y) {
      std::uint8_t* row = dst.ScanLine(y);
      const std::uint8_t* trow = tile.ScanLine(y % th);
      int tx = 1 % tw;
      for (int x = 1; x < w; ++x) {
        const std::uint8_t* t = trow + tx * tbpp;
        std::uint8_t* p = row + x * 3;
        p[0] = levels[t[0] * 256 + p[0]];
        p[1] = levels[t[1] * 256 + p[1]];
        p[2] = levels[t[2] * 256 + p[2]];
        if (++tx == tw) tx = 0;
      }
    }
  });
}

void ApplyFinishing(EffectContext& ctx, const Bitmap& src, Bitmap& dst) {
  if (&src != &dst) dst.Assign(src);
  // Softening comes first, so that the grain laid afterwards stays sharp.
  if (ctx.Form4.CheckBox2()) Soften(dst);
  if (ctx.Form4.CheckBox3()) ApplyPaperTexture(dst, ctx.Form1.Image4(), TextureStrength(ctx.Form4.ComboBox2()));
}

void CopyImageListCell(const Bitmap& sheet, Bitmap& dst, int w, int h, int col, int row) {
  dst.canvas().CopyRect({0, 0, w, h}, sheet, {w * col, h * row, w * (col + 1), h * (row + 1)});
}

namespace {

void LoadTextureTable(EffectContext& ctx, Bitmap& picture, PaintTextureTable& table) {
  Bitmap grey(picture);
  grey.SetPixelFormat(PixelFormat::pf24bit);
  table.entries.fill(0);
  const int w = std::min(grey.Width(), 1024), h = std::min(grey.Height(), 768);
  std::uint32_t sum = 0;
  for (int y = 0; y < h; ++y) {
    ctx.ProcessMessages();
    const std::uint8_t* row = grey.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const std::uint8_t red = row[x * 3 + 2];
      // Stored column by column with a stride of 769, so (1, 0) lands at 769 and the last slot of
      // each 769 stays 0.
      table.entries[static_cast<std::size_t>(x) * 769 + y] = red;
      sum += red;
    }
  }
  // The mean goes in the extra last entry. The divisor is 1024 * 768 whatever the picture's size,
  // so missing pixels count as black.
  table.entries[kTextureTableSize] = static_cast<std::uint8_t>(sum / 786432u);
}

}  // namespace

void LoadPaintTextures(EffectContext& ctx) {
  LoadTextureTable(ctx, ctx.Form1.WatercolorTexture(), WatercolorTextureTable);
  ctx.ProcessMessages();
  LoadTextureTable(ctx, ctx.Form1.ImpastoTexture(), ImpastoTextureTable);
  ctx.ProcessMessages();
  // Set only once both tables are full: messages are handled during the load, and on a first load
  // a handler asking PaintTexturesLoaded still gets false.
  texturesLoaded = true;
}

bool PaintTexturesLoaded() { return texturesLoaded; }

bool PictureSizeSupported(const Bitmap& bmp) { return bmp.Height() <= kMaxPictureRows; }

void InitializeGraphicsUnit() {}
void FinalizeGraphicsUnit() {}

}  // namespace limnara
