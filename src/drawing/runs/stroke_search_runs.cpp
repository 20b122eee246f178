// Runs and previews of Painting 4 and 10.
#include <utility>

#include "drawing/runs/effect_runs.h"
#include "effects/effect_runtime.h"
#include "effects/geometry.h"
#include "painting/raised_strokes.h"
#include "painting/stroke_search.h"

namespace limnara {

namespace {

// Painting 4 searches on copies reduced to a seventh of the picture.
constexpr int kPainting4Scale = 7;

// Sets the brush to solid white before filling, because the canvas keeps whatever brush was last
// used on it.
void FillWhite(Bitmap& bmp, const TRect& r) {
  bmp.canvas().Brush.Color = clWhite;
  bmp.canvas().Brush.Style = BrushStyle::bsSolid;
  bmp.canvas().FillRect(r);
}

}  // namespace

void RunPainting4(EffectContext& ctx) {
  Bitmap& s = ctx.Form1.Image1();
  Bitmap& r = ctx.Form1.Image2();
  r.Assign(s);
  // The routine sets the busy flag itself.
  BeginWrapper(ctx, false);
  // Integer division drops the remainder: a 640 x 480 source gives 91 x 68, and a side under 7
  // pixels gives 0.
  Bitmap s7(s.Width() / kPainting4Scale, s.Height() / kPainting4Scale);
  Bitmap d7(s7.Width(), s7.Height());
  ResizeBilinear(static_cast<const Bitmap&>(s), s7);
  // Both reduced copies come from the full picture, so s7 and d7 start with the same pixels.
  ResizeBilinear(static_cast<const Bitmap&>(s), d7);
  PrepareResult(ctx, true, true, true);
  Painting4Strokes(ctx, s7, d7, ctx.TB(1), ctx.TB(2), ctx.TB(5), ctx.TB(3), ctx.TB(4), kPainting4Scale, false,
                   true);
  ApplyFinishing(ctx, r, r);
  ReportProgress(ctx, 101, 100, 1, 1);
  EndWrapper(ctx);
}

void RunPainting10(EffectContext& ctx) {
  BeginWrapper(ctx);
  PrepareResult(ctx, true, false, true);
  Bitmap a(ctx.Form1.Image1());
  ReportProgress(ctx, 0, 100, 1, 1);
  Bitmap& r = ctx.Form1.Image2();
  // Unlike Painting 4, this search works at full size: it takes a copy of the source and is handed
  // the result picture directly, which is then finished in place.
  Painting10Strokes(ctx, a, r, ctx.TB(1), ctx.TB(2), ctx.TB(5), ctx.TB(3), ctx.TB(4));
  ApplyFinishing(ctx, r, r);
  ReportProgress(ctx, 101, 100, 1, 1);
  EndWrapper(ctx);
}

void PreviewPainting4(EffectContext& ctx, Bitmap& c, Bitmap& pr) {
  // The routine paints into the window's preview result; a caller's own pr stands in for it.
  Bitmap& shown = ctx.Form4.PreviewResult;
  // Compared by address: when the caller passes the window's own preview, no exchange is needed.
  const bool standIn = &pr != &shown;
  // After this swap the painting lands in the caller's bitmap. The second swap below hands it back
  // painted and returns the window's earlier picture to its place.
  if (standIn) std::swap(pr, shown);
  FillWhite(shown, {0, 0, 200, 200});
  Bitmap s7(c.Width() / kPainting4Scale, c.Height() / kPainting4Scale);
  Bitmap d7(s7.Width(), s7.Height());
  ResizeBilinear(static_cast<const Bitmap&>(c), s7);
  ResizeBilinear(static_cast<const Bitmap&>(c), d7);
  // Same sliders in the same order as RunPainting4, but with the flag after the scale set to true;
  // the two must be changed together.
  Painting4Strokes(ctx, s7, d7, ctx.TB(1), ctx.TB(2), ctx.TB(5), ctx.TB(3), ctx.TB(4), kPainting4Scale, true);
  ApplyFinishing(ctx, shown, shown);
  if (standIn) std::swap(pr, shown);
}

void PreviewPainting10(EffectContext& ctx, Bitmap& c, Bitmap& pr) {
  // The strokes get two separate copies, so the caller's c stays unchanged and pr is written only
  // by the finishing step.
  Bitmap c1(c), c2(c);
  Painting10StrokesPreview(ctx, c1, c2, ctx.TB(1), ctx.TB(2), ctx.TB(5), ctx.TB(3), ctx.TB(4));
  ApplyFinishing(ctx, c2, pr);
}

}  // namespace limnara
