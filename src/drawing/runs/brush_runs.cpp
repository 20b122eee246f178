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

void Wrapper(EffectContext& ctx, TEffectKind effect) {
  Bitmap& s = ctx.Form1.Image1();
  Bitmap& r = ctx.Form1.Image2();
  switch (effect) {
    case TEffectKind::Painting3: {
      BeginWrapper(ctx);
      PrepareResult(ctx, false, false, true);
      Bitmap a(s), b(s);
      a.SetPixelFormat(PixelFormat::pf24bit);
      b.SetPixelFormat(PixelFormat::pf24bit);
      BoxBlur(b);
      MedianFilter(ctx, a, b, ctx.TB(2) + 1, 1, 2);
      Sharpen(b);
      MedianBilateralPainting(ctx, b, a, 2, 2);
      r = std::move(a);
      break;
    }
    case TEffectKind::Painting7: {
      BeginWrapper(ctx);
      ClampMinimumBrushSize(ctx);
      // The routine raises the contrast of what it is given: the source stays untouched.
      Bitmap a(s);
      a.SetPixelFormat(PixelFormat::pf24bit);
      RandomBrushStrokesWithSliders(ctx, a, r);
      ApplyFinishing(ctx, r, r);
      break;
    }
    case TEffectKind::Painting8: {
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
      break;
    }
    default:
      return;
  }
  EndWrapper(ctx);
  if (effect == TEffectKind::Painting8) ctx.Form4.PreviewEffect = 0;
}

void PreviewRow(EffectContext& ctx, TEffectKind effect, Bitmap& c, Bitmap& pr) {
  switch (effect) {
    case TEffectKind::Painting3:
      pr.Assign(c);
      BoxBlur(pr);
      MedianFilter(ctx, c, pr, ctx.TB(2) + 1, 1, 1);
      Sharpen(pr);
      c.Assign(pr);
      MedianBilateralPainting(ctx, c, pr, 1, 1);
      break;
    case TEffectKind::Painting7: {
      ClampMinimumBrushSize(ctx);
      Bitmap c1(c), c2(c);
      RandomBrushStrokesWithSliders(ctx, c1, c2);
      ApplyFinishing(ctx, c2, pr);
      break;
    }
    case TEffectKind::Painting8: {
      Bitmap c1(c), c2(c);
      ExpressivePainting(ctx, c1, c2);
      ApplyFinishing(ctx, c2, pr);
      break;
    }
    default:
      break;
  }
}

}  // namespace

const EffectFamily kBrushFamily{Wrapper, PreviewRow};

}  // namespace limnara
