// Runs and previews of effects 10, 11, 17, 18, 22, 25.
#include "drawing/runs/effect_runs.h"
#include "effects/cartoon.h"
#include "effects/colour_ink.h"
#include "effects/coloured_shapes.h"
#include "effects/effect_runtime.h"
#include "effects/emergence.h"

namespace limnara {

namespace {

bool Owns(TEffectKind effect) {
  switch (effect) {
    case EffectPixelation:
    case EffectColoredDots:
    case EffectCartoon1:
    case EffectCartoon2:
    case EffectEmergence:
    case EffectEmergence2:
      return true;
    default:
      return false;
  }
}

void ColouredShapesRun(EffectContext& ctx, TEffectKind effect) {
  BeginWrapper(ctx);
  const Bitmap a(ctx.Form1.Image1());
  Bitmap b(a.Width(), a.Height());
  b.Fill(clBlack);
  if (effect == EffectPixelation)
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
  if (effect == EffectEmergence)
    RandomPolygons(ctx, a, b);
  else
    ShadedTriangles(ctx, a, b);
  ApplyFinishing(ctx, b, ctx.Form1.Image2());
  EndWrapper(ctx);
}

void Wrapper(EffectContext& ctx, TEffectKind effect) {
  switch (effect) {
    case EffectPixelation:
    case EffectColoredDots:
      ColouredShapesRun(ctx, effect);
      break;
    case EffectCartoon1:
      CartoonRun(ctx);
      break;
    case EffectCartoon2:
      ColourInkRun(ctx);
      break;
    case EffectEmergence:
    case EffectEmergence2:
      EmergenceRun(ctx, effect);
      break;
    default:
      break;
  }
}

void PreviewRow(EffectContext& ctx, TEffectKind effect, Bitmap& c, Bitmap& pr) {
  switch (effect) {
    case EffectPixelation:
      ColouredSquares(ctx, c, pr);
      ApplyFinishing(ctx, pr, pr);
      break;
    case EffectColoredDots:
      ColouredCircles(ctx, c, pr);
      ApplyFinishing(ctx, pr, pr);
      break;
    case EffectCartoon1:
      ctx.Form1.Running = true;
      Cartoonify(ctx, c, pr);
      ApplyFinishing(ctx, pr, pr);
      break;
    case EffectCartoon2:
      ctx.Form1.Running = true;
      ColourInk(ctx, c, pr);
      ApplyFinishing(ctx, pr, pr);
      break;
    case EffectEmergence:
    case EffectEmergence2: {
      Bitmap c1(c), c2(c);
      if (effect == EffectEmergence)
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

const EffectFamily kStylisedFamily{Owns, Wrapper, PreviewRow};

}  // namespace limnara
