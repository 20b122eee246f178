// Runs and previews of Painting 2, 5 and 6.
#include "drawing/runs/effect_runs.h"
#include "effects/effect_runtime.h"
#include "painting/brush_sim_strokes.h"
#include "painting/region_growing.h"

namespace limnara {

namespace {

// Run and preview share this one mapping of sliders to arguments, where the fifth slider comes
// before the third and fourth.
void BrushSimStrokesWithSliders(EffectContext& ctx, const Bitmap& src, Bitmap& dst) {
  PaintBrushSimStrokes(ctx, src, dst, ctx.TB(1), ctx.TB(2), ctx.TB(5), ctx.TB(3), ctx.TB(4));
}

// The frame all three share: the routine paints a 24-bit copy of the source, and the
// finishing turns what it painted into the result.
Bitmap RegionRunSource(EffectContext& ctx) {
  // The wrapper opened here stays open on return: each caller has to finish with EndWrapper.
  BeginWrapper(ctx);
  PrepareResult(ctx, true, false, true);
  Bitmap a(ctx.Form1.Image1());
  a.SetPixelFormat(PixelFormat::pf24bit);
  return a;
}

void RegionGrowingRun(EffectContext& ctx, const char* kind) {
  const Bitmap a = RegionRunSource(ctx);
  // The painting starts from an empty picture here, while Painting 2 starts from a copy of the
  // source.
  Bitmap b;
  RegionGrowingPaint(ctx, a, b, kind);
  ApplyFinishing(ctx, b, ctx.Form1.Image2());
  EndWrapper(ctx);
}

void RegionGrowingPreview(EffectContext& ctx, Bitmap& c, Bitmap& pr, const char* kind) {
  // A preview opens no wrapper and paints straight into pr, which then serves as both input and
  // output of the finishing.
  RegionGrowingPaint(ctx, c, pr, kind);
  ApplyFinishing(ctx, pr, pr);
}

}  // namespace

void RunPainting2(EffectContext& ctx) {
  const Bitmap a = RegionRunSource(ctx);
  Bitmap b(a);
  BrushSimStrokesWithSliders(ctx, a, b);
  ApplyFinishing(ctx, b, ctx.Form1.Image2());
  EndWrapper(ctx);
}

void PreviewPainting2(EffectContext& ctx, Bitmap& c, Bitmap& pr) {
  BrushSimStrokesWithSliders(ctx, c, pr);
  ApplyFinishing(ctx, pr, pr);
}

// The kind string is the only difference between Painting 5 and 6, and a run and its preview must
// pass the same one to match.
void RunPainting5(EffectContext& ctx) { RegionGrowingRun(ctx, "Watercolor"); }
void PreviewPainting5(EffectContext& ctx, Bitmap& c, Bitmap& pr) { RegionGrowingPreview(ctx, c, pr, "Watercolor"); }
void RunPainting6(EffectContext& ctx) { RegionGrowingRun(ctx, "Impasto"); }
void PreviewPainting6(EffectContext& ctx, Bitmap& c, Bitmap& pr) { RegionGrowingPreview(ctx, c, pr, "Impasto"); }

}  // namespace limnara
