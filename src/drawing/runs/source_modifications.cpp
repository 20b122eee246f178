#include "drawing/runs/source_modifications.h"

#include "effects/median_histogram.h"
#include "effects/neighbourhood_filters.h"
#include "effects/tone.h"

namespace limnara {

bool ModifyPicture(EffectContext& ctx, Bitmap& target, const SourceModifications& m) {
  if (m.Median > 0) {
    Bitmap filtered = CreateMedianFiltered(ctx, target, m.Median + 2);
    // The filter stops between columns and hands back what it reached; the flag set on return
    // is the only sign of that.
    if (ctx.CancelRequested()) return false;
    target = std::move(filtered);
  }
  AdjustBrightness(target, m.Brightness);
  if (m.Contrast < 0)
    ContrastAroundLevel(target, 127, m.Contrast);
  else
    EnhanceContrast(ctx, target, 2 * m.Contrast);
  AdjustSaturation(ctx, target, m.Saturation);
  for (int i = 0; i < m.BlurSharpen; ++i) Sharpen(target);
  // The strongest blurs start with box blurs, the last three steps are always softenings.
  for (int i = m.BlurSharpen; i <= -1; ++i) {
    if (i <= -4)
      BoxBlur(target);
    else
      Soften(target);
  }
  return true;
}

int ClampPreviewCrop(int wanted, int sourceSide, int side) {
  const int furthest = sourceSide - side;
  if (furthest <= 0) return 0;
  return wanted < 0 ? 0 : (wanted > furthest ? furthest : wanted);
}

void CopyPreviewArea(const Bitmap& source, int x, int y, int side, Bitmap& preview) {
  if (preview.Width() != side || preview.Height() != side || preview.BytesPerPixel() != 3) preview = Bitmap(side, side);
  preview.Fill(clWhite);
  preview.canvas().BitBlt(0, 0, side, side, source, x, y);
  DrawPreviewFrame(preview);
}

void DrawPreviewFrame(Bitmap& preview) {
  Canvas& c = preview.canvas();
  c.Pen.Color = clBlack;
  c.Brush.Style = BrushStyle::bsClear;
  const int w = preview.Width(), h = preview.Height();
  c.Rectangle(0, 0, w, h);
  c.Rectangle(1, 1, w - 1, h - 1);
}

}  // namespace limnara
