// Runs and previews of pixelation, coloured dots, the two cartoons and the two emergences.
#include "drawing/runs/effect_runs.h"
#include "effects/cartoon.h"
#include "effects/colour_ink.h"
#include "effects/coloured_shapes.h"
#include "effects/effect_runtime.h"
#include "effects/emergence.h"

namespace limnara {

namespace {

void ColouredShapesRun(EffectContext& ctx, TEffectKind effect) {
  BeginWrapper(ctx);
  const Bitmap a(ctx.Form1.Image1());
  Bitmap b(a.Width(), a.Height());
  b.Fill(clBlack);
  if (effect == TEffectKind::Pixelation)
    ColouredSquares(ctx, a, b);
  else
    ColouredCircles(ctx, a, b);
  ApplyFinishing(ctx, b, ctx.Form1.Image2());
  EndWrapper(ctx);
}

void CartoonRun(EffectContext& ctx) {
  BeginWrapper(ctx);
  PrepareResult(ctx, true, false, true);
  const Bitmap a(ctx.Form1.Image1());
  Bitmap b;
  Cartoonify(ctx, a, b);
  ApplyFinishing(ctx, b, ctx.Form1.Image2());
  EndWrapper(ctx);
}

void ColourInkRun(EffectContext& ctx) {
  BeginWrapper(ctx);
  PrepareResult(ctx, false, false, true);
  Bitmap a(ctx.Form1.Image1());
  Bitmap b;
  ColourInk(ctx, a, b);
  ctx.Form1.Image2().Assign(b);
  EndWrapper(ctx);
  if (!ctx.Form2.Visible()) ctx.Form1.ShowParamsAgain = true;
}

void EmergenceRun(EffectContext& ctx, TEffectKind effect) {
  BeginWrapper(ctx);
  PrepareResult(ctx, true, false, true);
  Bitmap a(ctx.Form1.Image1());
  Bitmap b(ctx.Form1.Image1());
  if (effect == TEffectKind::Emergence)
    RandomPolygons(ctx, a, b);
  else
    ShadedTriangles(ctx, a, b);
  ApplyFinishing(ctx, b, ctx.Form1.Image2());
  EndWrapper(ctx);
}

void Wrapper(EffectContext& ctx, TEffectKind effect) {
  switch (effect) {
    case TEffectKind::Pixelation:
    case TEffectKind::ColoredDots:
      ColouredShapesRun(ctx, effect);
      break;
    case TEffectKind::Cartoon1:
      CartoonRun(ctx);
      break;
    case TEffectKind::Cartoon2:
      ColourInkRun(ctx);
      break;
    case TEffectKind::Emergence:
    case TEffectKind::Emergence2:
      EmergenceRun(ctx, effect);
      break;
    default:
      break;
  }
}

void PreviewRow(EffectContext& ctx, TEffectKind effect, Bitmap& c, Bitmap& pr) {
  switch (effect) {
    case TEffectKind::Pixelation:
      ColouredSquares(ctx, c, pr);
      ApplyFinishing(ctx, pr, pr);
      break;
    case TEffectKind::ColoredDots:
      ColouredCircles(ctx, c, pr);
      ApplyFinishing(ctx, pr, pr);
      break;
    case TEffectKind::Cartoon1:
      ctx.Form1.Running = true;
      Cartoonify(ctx, c, pr);
      ApplyFinishing(ctx, pr, pr);
      break;
    case TEffectKind::Cartoon2:
      ctx.Form1.Running = true;
      ColourInk(ctx, c, pr);
      ApplyFinishing(ctx, pr, pr);
      break;
    case TEffectKind::Emergence:
    case TEffectKind::Emergence2: {
      Bitmap c1(c), c2(c);
      if (effect == TEffectKind::Emergence)
        RandomPolygons(ctx, c1, c2);
      else
        ShadedTriangles(ctx, c1, c2);
      ApplyFinishing(ctx, c2, pr);
      break;
    }
    default:
      break;
  }
}

}  // namespace

const EffectFamily kStylisedFamily{Wrapper, PreviewRow};

}  // namespace limnara
