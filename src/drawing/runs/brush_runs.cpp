// Runs and previews of Painting 3, 7 and 8.
#include <utility>

#include "drawing/runs/effect_runs.h"
#include "effects/effect_runtime.h"
#include "effects/median_histogram.h"
#include "effects/neighbourhood_filters.h"
#include "painting/median_bilateral.h"
#include "painting/random_brush_strokes.h"
#include "painting/sprite_brush.h"

namespace limnara {

namespace {

// Painting 7 needs its minimum size no larger than its maximum; moving the slider runs its
// change handler like any other move.
void ClampMinimumBrushSize(EffectContext& ctx) {
  if (ctx.TB(2) < ctx.TB(1)) ctx.Form4.SetPosition(TrackBar::TB1, ctx.TB(2));
}

void RandomBrushStrokesWithSliders(EffectContext& ctx, Bitmap& src, Bitmap& dst) {
  RandomBrushStrokes(ctx, src, dst, ctx.TB(1), ctx.TB(2), ctx.TB(5), ctx.TB(3), ctx.TB(4));
}

}  // namespace

void RunPainting3(EffectContext& ctx) {
  BeginWrapper(ctx);
  PrepareResult(ctx, false, false, true);
  const Bitmap& s = ctx.Form1.Image1();
  Bitmap a(s), b(s);
  a.SetPixelFormat(PixelFormat::pf24bit);
  b.SetPixelFormat(PixelFormat::pf24bit);
  BoxBlur(b);
  MedianFilter(ctx, a, b, ctx.TB(2) + 1, 1, 2);
  Sharpen(b);
  MedianBilateralPainting(ctx, b, a, 2, 2);
  ctx.Form1.Image2() = std::move(a);
  EndWrapper(ctx);
}

void PreviewPainting3(EffectContext& ctx, Bitmap& c, Bitmap& pr) {
  pr.Assign(c);
  BoxBlur(pr);
  MedianFilter(ctx, c, pr, ctx.TB(2) + 1, 1, 1);
  Sharpen(pr);
  c.Assign(pr);
  MedianBilateralPainting(ctx, c, pr, 1, 1);
}

void RunPainting7(EffectContext& ctx) {
  BeginWrapper(ctx);
  ClampMinimumBrushSize(ctx);
  // The routine raises the contrast of what it is given: the source stays untouched.
  Bitmap a(ctx.Form1.Image1());
  a.SetPixelFormat(PixelFormat::pf24bit);
  Bitmap& r = ctx.Form1.Image2();
  RandomBrushStrokesWithSliders(ctx, a, r);
  ApplyFinishing(ctx, r, r);
  EndWrapper(ctx);
}

void PreviewPainting7(EffectContext& ctx, Bitmap& c, Bitmap& pr) {
  ClampMinimumBrushSize(ctx);
  Bitmap c1(c), c2(c);
  RandomBrushStrokesWithSliders(ctx, c1, c2);
  ApplyFinishing(ctx, c2, pr);
}

void RunPainting8(EffectContext& ctx) {
  const Bitmap& s = ctx.Form1.Image1();
  Bitmap& r = ctx.Form1.Image2();
  // ExpressivePainting sets the busy flag itself.
  PrepareResult(ctx, true, false, false);
  ctx.Form1.ResultWidth = s.Width();
  ctx.Form1.ResultHeight = s.Height();
  BeginWrapper(ctx, false);
  ctx.Form1.CenterImages();
  ctx.Form1.RefreshImage2();
  ctx.ProcessMessages();
  Bitmap a(s);
  a.SetPixelFormat(PixelFormat::pf24bit);
  ExpressivePainting(ctx, a, r);
  ApplyFinishing(ctx, r, r);
  EndWrapper(ctx);
  ctx.Form4.PreviewEffect = 0;
}

void PreviewPainting8(EffectContext& ctx, Bitmap& c, Bitmap& pr) {
  Bitmap c1(c), c2(c);
  ExpressivePainting(ctx, c1, c2);
  ApplyFinishing(ctx, c2, pr);
}

}  // namespace limnara
