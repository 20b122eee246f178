// Runs and previews of Pen & Ink sketch 2 and Pencil sketch 4 and 5.
#include "drawing/runs/effect_runs.h"
#include "effects/effect_runtime.h"
#include "effects/layered_pencil_drawing.h"
#include "effects/pen_ink_threshold.h"
#include "effects/scattered_pencil_strokes.h"

namespace limnara {

namespace {

void PencilSketch4Strokes(EffectContext& ctx, const Bitmap& src, Bitmap& dst) {
  NewPencilSketch(ctx, src, dst, ctx.TB(1), ctx.TB(2) + 1, ctx.TB(5), ctx.TB(3), ctx.TB(4));
}

void Wrapper(EffectContext& ctx, TEffectKind effect) {
  BeginWrapper(ctx);
  const Bitmap& s = ctx.Form1.Image1();
  Bitmap& r = ctx.Form1.Image2();
  switch (effect) {
    case TEffectKind::PenInkSketch2: {
      PrepareResult(ctx, false, false, true);
      Bitmap a(s);
      PenInkThreshold(ctx, a);
      PenInkCleanup(ctx, a);
      ApplyFinishing(ctx, a, r);
      break;
    }
    case TEffectKind::PencilSketch4: {
      PrepareResult(ctx, true, true, true);
      PencilSketch4Strokes(ctx, s, r);
      const Bitmap b(r);
      ApplyFinishing(ctx, b, r);
      break;
    }
    case TEffectKind::PencilSketch5: {
      PrepareResult(ctx, true, false, true);
      const Bitmap a(s);
      Bitmap b(s.Width(), s.Height());
      PencilSketch5(ctx, a, b);
      r.Assign(b);
      break;
    }
    default:
      break;
  }
  EndWrapper(ctx);
}

void PreviewRow(EffectContext& ctx, TEffectKind effect, Bitmap& c, Bitmap& pr) {
  switch (effect) {
    case TEffectKind::PenInkSketch2: {
      Bitmap c1(c);
      PenInkThreshold(ctx, c1);
      PenInkCleanup(ctx, c1);
      ApplyFinishing(ctx, c1, pr);
      break;
    }
    case TEffectKind::PencilSketch4: {
      const Bitmap c1(c);
      PencilSketch4Strokes(ctx, c1, pr);
      ApplyFinishing(ctx, pr, pr);
      break;
    }
    case TEffectKind::PencilSketch5:
      PencilSketch5(ctx, c, pr);
      break;
    default:
      break;
  }
}

}  // namespace

const EffectFamily kSketchFamily{Wrapper, PreviewRow};

}  // namespace limnara
