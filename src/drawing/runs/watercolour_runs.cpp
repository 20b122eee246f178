// Runs and previews of Painting 1 and 9.
#include "drawing/runs/effect_runs.h"
#include "effects/effect_runtime.h"
#include "painting/watercolour_blobs.h"
#include "painting/watercolour_diffusion.h"

namespace limnara {

namespace {

// Keeps the slider order 1, 2, 5, 3, 4 in one place for the run and the preview of Painting 9.
void WatercolorBlobsWithSliders(EffectContext& ctx, const Bitmap& src, Bitmap& dst) {
  WatercolorBlobs(ctx, src, dst, ctx.TB(1), ctx.TB(2), ctx.TB(5), ctx.TB(3), ctx.TB(4));
}

}  // namespace

void RunPainting1(EffectContext& ctx) {
  const Bitmap& s = ctx.Form1.Image1();
  BeginWrapper(ctx);
  PrepareResult(ctx, true, false, true);
  Bitmap a(s);
  // The format is changed on the copy, so the source picture keeps its own.
  a.SetPixelFormat(PixelFormat::pf24bit);
  Bitmap b(s.Width(), s.Height());
  WatercolorDiffusion(ctx, a, b);
  ApplyFinishing(ctx, b, ctx.Form1.Image2());
  EndWrapper(ctx);
}

void PreviewPainting1(EffectContext& ctx, Bitmap& c, Bitmap& pr) {
  // Paints directly from c into pr, with no copies in between; finishing then reads and writes the
  // same bitmap.
  WatercolorDiffusion(ctx, c, pr);
  ApplyFinishing(ctx, pr, pr);
}

void RunPainting9(EffectContext& ctx) {
  BeginWrapper(ctx);
  PrepareResult(ctx, true, false, true);
  Bitmap a(ctx.Form1.Image1());
  a.SetPixelFormat(PixelFormat::pf24bit);
  // Copied after the format change, so the blobs start on the converted picture rather than on the
  // source's own format.
  Bitmap b(a);
  ReportProgress(ctx, 0, 100, 1, 1);
  WatercolorBlobsWithSliders(ctx, a, b);
  // The blobs are done with a by now, so it is reused as the output of the finishing step and then
  // assigned to the result.
  ApplyFinishing(ctx, b, a);
  ctx.Form1.Image2().Assign(a);
  ReportProgress(ctx, 101, 100, 1, 1);
  EndWrapper(ctx);
}

void PreviewPainting9(EffectContext& ctx, Bitmap& c, Bitmap& pr) {
  // Two copies, as in the run: one to read and one to paint on, leaving c untouched.
  Bitmap c1(c), c2(c);
  WatercolorBlobsWithSliders(ctx, c1, c2);
  ApplyFinishing(ctx, c2, pr);
}

}  // namespace limnara
