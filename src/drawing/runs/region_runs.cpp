// Runs and previews of Painting 2, 5 and 6.
#include "drawing/runs/effect_runs.h"
#include "effects/effect_runtime.h"
#include "painting/brush_sim_strokes.h"
#include "painting/region_growing.h"

namespace limnara {

namespace {

const char* RegionKind(TEffectKind effect) {
  return effect == TEffectKind::Painting5 ? "Watercolor" : "Impasto";
}

void BrushSimStrokesWithSliders(EffectContext& ctx, const Bitmap& src, Bitmap& dst) {
  PaintBrushSimStrokes(ctx, src, dst, ctx.TB(1), ctx.TB(2), ctx.TB(5), ctx.TB(3), ctx.TB(4));
}

void Wrapper(EffectContext& ctx, TEffectKind effect) {
  const Bitmap& s = ctx.Form1.Image1();
  Bitmap& r = ctx.Form1.Image2();
  BeginWrapper(ctx);
  PrepareResult(ctx, true, false, true);
  Bitmap a(s);
  a.SetPixelFormat(PixelFormat::pf24bit);
  if (effect == TEffectKind::Painting2) {
    Bitmap b(a);
    BrushSimStrokesWithSliders(ctx, a, b);
    ApplyFinishing(ctx, b, r);
  } else {
    Bitmap b;
    RegionGrowingPaint(ctx, a, b, RegionKind(effect));
    ApplyFinishing(ctx, b, r);
  }
  EndWrapper(ctx);
}

void PreviewRow(EffectContext& ctx, TEffectKind effect, Bitmap& c, Bitmap& pr) {
  if (effect == TEffectKind::Painting2)
    BrushSimStrokesWithSliders(ctx, c, pr);
  else if (effect == TEffectKind::Painting5 || effect == TEffectKind::Painting6)
    RegionGrowingPaint(ctx, c, pr, RegionKind(effect));
  else
    return;
  ApplyFinishing(ctx, pr, pr);
}

}  // namespace

const EffectFamily kRegionFamily{Wrapper, PreviewRow};

}  // namespace limnara
