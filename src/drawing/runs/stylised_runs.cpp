// Runs and previews of effects 10, 11, 17, 18, 22, 25.
#include "drawing/runs/effect_runs.h"
#include "effects/cartoon.h"
#include "effects/colour_ink.h"
#include "effects/coloured_shapes.h"
#include "effects/effect_runtime.h"
#include "effects/emergence.h"

namespace limnara {

namespace {

constexpr TEffectKind kPixelation = 10;
constexpr TEffectKind kColoredDots = 11;
constexpr TEffectKind kCartoon1 = 17;
constexpr TEffectKind kCartoon2 = 18;
constexpr TEffectKind kEmergence = 22;
constexpr TEffectKind kEmergence2 = 25;

bool Owns(TEffectKind effect) {
  switch (effect) {
    case kPixelation:
    case kColoredDots:
    case kCartoon1:
    case kCartoon2:
    case kEmergence:
    case kEmergence2:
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
  if (effect == kPixelation)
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
  if (effect == kEmergence)
    RandomPolygons(ctx, a, b);
  else
    ShadedTriangles(ctx, a, b);
  ApplyFinishing(ctx, b, ctx.Form1.Image2());
  EndWrapper(ctx);
}

void Wrapper(EffectContext& ctx, TEffectKind effect) {
  switch (effect) {
    case kPixelation:
    case kColoredDots:
      ColouredShapesRun(ctx, effect);
      break;
    case kCartoon1:
      CartoonRun(ctx);
      break;
    case kCartoon2:
      ColourInkRun(ctx);
      break;
    case kEmergence:
    case kEmergence2:
      EmergenceRun(ctx, effect);
      break;
    default:
      break;
  }
}

void PreviewRow(EffectContext& ctx, TEffectKind effect, Bitmap& c, Bitmap& pr) {
  switch (effect) {
    case kPixelation:
      ColouredSquares(ctx, c, pr);
      ApplyFinishing(ctx, pr, pr);
      break;
    case kColoredDots:
      ColouredCircles(ctx, c, pr);
      ApplyFinishing(ctx, pr, pr);
      break;
    case kCartoon1:
      ctx.Form1.Running = true;
      Cartoonify(ctx, c, pr);
      ApplyFinishing(ctx, pr, pr);
      break;
    case kCartoon2:
      ctx.Form1.Running = true;
      ColourInk(ctx, c, pr);
      ApplyFinishing(ctx, pr, pr);
      break;
    case kEmergence:
    case kEmergence2: {
      Bitmap c1(c), c2(c);
      if (effect == kEmergence)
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
