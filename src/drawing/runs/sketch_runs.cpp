// Runs and previews of Pen & Ink sketch 2 and Pencil sketch 4 and 5.
#include "drawing/runs/effect_runs.h"
#include "effects/effect_runtime.h"
#include "effects/layered_pencil_drawing.h"
#include "effects/pen_ink_threshold.h"
#include "effects/scattered_pencil_strokes.h"

namespace limnara {

namespace {

// Run and preview both come through here, so they read the sliders alike. Sliders 3 and 4 go in
// after slider 5, and slider 2 is raised by one: at 0 it passes 1.
void PencilSketch4Strokes(EffectContext& ctx, const Bitmap& src, Bitmap& dst) {
  NewPencilSketch(ctx, src, dst, ctx.TB(1), ctx.TB(2) + 1, ctx.TB(5), ctx.TB(3), ctx.TB(4));
}

}  // namespace

void RunPenInkSketch2(EffectContext& ctx) {
  BeginWrapper(ctx);
  PrepareResult(ctx, false, false, true);
  // The threshold and cleanup steps both work on this copy in place, one after the other, so the
  // source picture keeps its pixels and can be run again.
  Bitmap a(ctx.Form1.Image1());
  PenInkThreshold(ctx, a);
  PenInkCleanup(ctx, a);
  ApplyFinishing(ctx, a, ctx.Form1.Image2());
  EndWrapper(ctx);
}

void PreviewPenInkSketch2(EffectContext& ctx, Bitmap& c, Bitmap& pr) {
  Bitmap c1(c);
  PenInkThreshold(ctx, c1);
  PenInkCleanup(ctx, c1);
  ApplyFinishing(ctx, c1, pr);
}

void RunPencilSketch4(EffectContext& ctx) {
  BeginWrapper(ctx);
  Bitmap& r = ctx.Form1.Image2();
  PrepareResult(ctx, true, true, true);
  PencilSketch4Strokes(ctx, ctx.Form1.Image1(), r);
  // Finishing reads the strokes from this snapshot while it writes r. The preview below has no
  // such copy and finishes pr in place.
  const Bitmap b(r);
  ApplyFinishing(ctx, b, r);
  EndWrapper(ctx);
}

void PreviewPencilSketch4(EffectContext& ctx, Bitmap& c, Bitmap& pr) {
  const Bitmap c1(c);
  PencilSketch4Strokes(ctx, c1, pr);
  ApplyFinishing(ctx, pr, pr);
}

void RunPencilSketch5(EffectContext& ctx) {
  BeginWrapper(ctx);
  const Bitmap& s = ctx.Form1.Image1();
  PrepareResult(ctx, true, false, true);
  const Bitmap a(s);
  // b takes the source's size, and the result picture is written just once, by the Assign after
  // the strokes are done.
  Bitmap b(s.Width(), s.Height());
  PencilSketch5(ctx, a, b);
  ctx.Form1.Image2().Assign(b);
  EndWrapper(ctx);
}

void PreviewPencilSketch5(EffectContext& ctx, Bitmap& c, Bitmap& pr) { PencilSketch5(ctx, c, pr); }

}  // namespace limnara
