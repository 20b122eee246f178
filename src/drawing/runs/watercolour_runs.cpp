// Runs and previews of Painting 1 and 9.
#include "drawing/runs/effect_runs.h"
#include "effects/effect_runtime.h"
#include "painting/watercolour_blobs.h"
#include "painting/watercolour_diffusion.h"

namespace limnara {

namespace {

void WatercolorBlobsWithSliders(EffectContext& ctx, const Bitmap& src, Bitmap& dst) {
  WatercolorBlobs(ctx, src, dst, ctx.TB(1), ctx.TB(2), ctx.TB(5), ctx.TB(3), ctx.TB(4));
}

void Wrapper(EffectContext& ctx, TEffectKind effect) {
  const Bitmap& s = ctx.Form1.Image1();
  Bitmap& r = ctx.Form1.Image2();
  switch (effect) {
    case TEffectKind::Painting1: {
      BeginWrapper(ctx);
      PrepareResult(ctx, true, false, true);
      Bitmap a(s);
      a.SetPixelFormat(PixelFormat::pf24bit);
      Bitmap b(s.Width(), s.Height());
      WatercolorDiffusion(ctx, a, b);
      ApplyFinishing(ctx, b, r);
      break;
    }
    case TEffectKind::Painting9: {
      BeginWrapper(ctx);
      PrepareResult(ctx, true, false, true);
      Bitmap a(s);
      a.SetPixelFormat(PixelFormat::pf24bit);
      Bitmap b(a);
      ReportProgress(ctx, 0, 100, 1, 1);
      WatercolorBlobsWithSliders(ctx, a, b);
      ApplyFinishing(ctx, b, a);
      r.Assign(a);
      ReportProgress(ctx, 101, 100, 1, 1);
      break;
    }
    default:
      return;
  }
  EndWrapper(ctx);
}

void PreviewRow(EffectContext& ctx, TEffectKind effect, Bitmap& c, Bitmap& pr) {
  switch (effect) {
    case TEffectKind::Painting1:
      WatercolorDiffusion(ctx, c, pr);
      ApplyFinishing(ctx, pr, pr);
      break;
    case TEffectKind::Painting9: {
      Bitmap c1(c), c2(c);
      WatercolorBlobsWithSliders(ctx, c1, c2);
      ApplyFinishing(ctx, c2, pr);
      break;
    }
    default:
      break;
  }
}

}  // namespace

const EffectFamily kWatercolourFamily{Wrapper, PreviewRow};

}  // namespace limnara
