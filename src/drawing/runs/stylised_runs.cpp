// Runs and previews of pixelation, coloured dots, the two cartoons and the two emergences.
#include "drawing/runs/effect_runs.h"
#include "effects/cartoon.h"
#include "effects/colour_ink.h"
#include "effects/coloured_shapes.h"
#include "effects/effect_runtime.h"
#include "effects/emergence.h"

namespace limnara {

namespace {

using Shapes = void (*)(EffectContext& ctx, const Bitmap& src, Bitmap& dst);
using Emerging = void (*)(EffectContext& ctx, Bitmap& src, Bitmap& dst);

// Pixelation and Coloured dots lay their shapes on black.
void ColouredShapesRun(EffectContext& ctx, Shapes shapes) {
  // The shape routine comes in as a function pointer, so pixelation and dots share one sequence:
  // copy the source, draw on a canvas of equal size, finish into the result.
  BeginWrapper(ctx);
  const Bitmap a(ctx.Form1.Image1());
  Bitmap b(a.Width(), a.Height());
  // Has to come before the shapes: wherever they leave a gap, this black is what shows.
  b.Fill(clBlack);
  shapes(ctx, a, b);
  ApplyFinishing(ctx, b, ctx.Form1.Image2());
  EndWrapper(ctx);
}

// Draws straight into the caller's pr and finishes it in place; c is only read, as the Shapes
// signature takes it const.
void ColouredShapesPreview(EffectContext& ctx, Shapes shapes, Bitmap& c, Bitmap& pr) {
  shapes(ctx, c, pr);
  ApplyFinishing(ctx, pr, pr);
}

// The two emergences draw over a copy of the source.
void EmergenceRun(EffectContext& ctx, Emerging emerge) {
  BeginWrapper(ctx);
  PrepareResult(ctx, true, false, true);
  // The Emerging signature takes both bitmaps as non-const, so each gets its own copy. Passing the
  // source picture itself would let the routine alter it.
  Bitmap a(ctx.Form1.Image1());
  Bitmap b(ctx.Form1.Image1());
  emerge(ctx, a, b);
  ApplyFinishing(ctx, b, ctx.Form1.Image2());
  EndWrapper(ctx);
}

void EmergencePreview(EffectContext& ctx, Emerging emerge, Bitmap& c, Bitmap& pr) {
  // As in the run, a working copy and a canvas that both start as the source; pr is written only
  // by the finishing step.
  Bitmap c1(c), c2(c);
  emerge(ctx, c1, c2);
  ApplyFinishing(ctx, c2, pr);
}

}  // namespace

// A run and its preview must name the same routine, here and in the pairs below, or the preview
// would show a different effect.
void RunPixelation(EffectContext& ctx) { ColouredShapesRun(ctx, ColouredSquares); }
void PreviewPixelation(EffectContext& ctx, Bitmap& c, Bitmap& pr) {
  ColouredShapesPreview(ctx, ColouredSquares, c, pr);
}
void RunColoredDots(EffectContext& ctx) { ColouredShapesRun(ctx, ColouredCircles); }
void PreviewColoredDots(EffectContext& ctx, Bitmap& c, Bitmap& pr) {
  ColouredShapesPreview(ctx, ColouredCircles, c, pr);
}

void RunCartoon1(EffectContext& ctx) {
  BeginWrapper(ctx);
  PrepareResult(ctx, true, false, true);
  const Bitmap a(ctx.Form1.Image1());
  // Handed over without a size or content, so Cartoonify has to give it both before finishing
  // reads it.
  Bitmap b;
  Cartoonify(ctx, a, b);
  ApplyFinishing(ctx, b, ctx.Form1.Image2());
  EndWrapper(ctx);
}

void PreviewCartoon1(EffectContext& ctx, Bitmap& c, Bitmap& pr) {
  // A preview does not go through BeginWrapper, so the flag is raised by hand before the drawing
  // starts.
  ctx.Form1.Running = true;
  Cartoonify(ctx, c, pr);
  ApplyFinishing(ctx, pr, pr);
}

void RunCartoon2(EffectContext& ctx) {
  BeginWrapper(ctx);
  PrepareResult(ctx, false, false, true);
  Bitmap a(ctx.Form1.Image1());
  // Left unsized, like the bitmap in RunCartoon1; ColourInk supplies the picture that is then
  // assigned to the result.
  Bitmap b;
  ColourInk(ctx, a, b);
  ctx.Form1.Image2().Assign(b);
  EndWrapper(ctx);
  // Set after the wrapper has ended, and only while Form2 is hidden; with Form2 on screen the flag
  // keeps its value.
  if (!ctx.Form2.Visible()) ctx.Form1.ShowParamsAgain = true;
}

void PreviewCartoon2(EffectContext& ctx, Bitmap& c, Bitmap& pr) {
  ctx.Form1.Running = true;
  ColourInk(ctx, c, pr);
  ApplyFinishing(ctx, pr, pr);
}

// Both emergences differ from each other only in the routine passed on; a change to the helpers
// above affects both.
void RunEmergence(EffectContext& ctx) { EmergenceRun(ctx, RandomPolygons); }
void PreviewEmergence(EffectContext& ctx, Bitmap& c, Bitmap& pr) { EmergencePreview(ctx, RandomPolygons, c, pr); }
void RunEmergence2(EffectContext& ctx) { EmergenceRun(ctx, ShadedTriangles); }
void PreviewEmergence2(EffectContext& ctx, Bitmap& c, Bitmap& pr) { EmergencePreview(ctx, ShadedTriangles, c, pr); }

}  // namespace limnara
