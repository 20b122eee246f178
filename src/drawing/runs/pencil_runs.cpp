// Runs and previews of Pencil sketch 1 to 3, Pen & Ink sketch 1 and the oil-pastel sketch.
#include <exception>

#include "drawing/runs/effect_runs.h"
#include "effects/effect_runtime.h"
#include "effects/geometry.h"
#include "effects/neighbourhood_filters.h"
#include "effects/oil_pastel.h"
#include "effects/pen_and_ink.h"
#include "effects/pencil_sketch.h"
#include "effects/sobel_sketches.h"

namespace limnara {

// The sketch lays its texture along rows; drawn on the source turned by 40 degrees and turned
// back, the rows become slanted pencil strokes.
void RunPencilSketch1(EffectContext& ctx) {
  const int zoom = ctx.Form1.Zoom();
  BeginWrapper(ctx);
  PrepareResult(ctx, true, false, true);
  const Bitmap& s = ctx.Form1.Image1();
  Bitmap& r = ctx.Form1.Image2();
  // The turned pictures are larger than the source: on a large photo they may not fit.
  try {
    Bitmap t(s.Width(), s.Height());
    ReportProgress(ctx, 0, 100, 1, 3);
    ctx.ProcessMessages();
    ctx.Form1.SetImage2Visible(false);
    RotateKeepingSize(ctx, s, r, 40);
    DrawPencilSketch(ctx, r, t);
    RotateKeepingSize(ctx, t, r, -40);
    t = Bitmap();
    ctx.ProcessMessages();
    CutCentre(r, s.Width(), s.Height());
    ReportProgress(ctx, 95, 100, 3, 3);
    ctx.ProcessMessages();
    Soften(r);
    ReportProgress(ctx, 100, 100, 3, 3);
    ctx.ProcessMessages();
    ctx.Form1.SetImage2Visible(true);
    EndWrapper(ctx);
    ctx.Form1.SetZoom(zoom);
  } catch (const std::exception&) {
    EndWrapperOutOfMemory(ctx, zoom);
  }
}

void PreviewPencilSketch1(EffectContext& ctx, Bitmap& c, Bitmap& pr) {
  // The preview turns by 30 degrees to the enlarged box and cuts the centre back out.
  Bitmap c1(c), c2;
  RotateToBoundingBox(ctx, c1, c2, 30);
  DrawPencilSketch(ctx, c2, c1);
  RotateToBoundingBox(ctx, c1, c2, -30);
  c1.SetSize(c.Width(), c.Height());
  c1.canvas().Draw((c1.Width() - c2.Width()) / 2, (c1.Height() - c2.Height()) / 2, c2);
  pr.Assign(c1);
}

void RunPencilSketch2(EffectContext& ctx) {
  BeginWrapper(ctx);
  SobelSketch(ctx, ctx.Form1.Image1(), ctx.Form1.Image2());
  EndWrapper(ctx);
}

void PreviewPencilSketch2(EffectContext& ctx, Bitmap& c, Bitmap& pr) { SobelSketch(ctx, c, pr); }

void RunPencilSketch3(EffectContext& ctx) {
  BeginWrapper(ctx);
  ColourSobelSketch(ctx, ctx.Form1.Image1(), ctx.Form1.Image2());
  EndWrapper(ctx);
}

void PreviewPencilSketch3(EffectContext& ctx, Bitmap& c, Bitmap& pr) { ColourSobelSketch(ctx, c, pr); }

void RunPenInkSketch1(EffectContext& ctx) {
  BeginWrapper(ctx);
  PrepareResult(ctx, false, false, true);
  Bitmap a(ctx.Form1.Image1());
  Bitmap b;
  PenAndInkSketch(ctx, a, b);
  ctx.Form1.Image2().Assign(b);
  EndWrapper(ctx);
}

void PreviewPenInkSketch1(EffectContext& ctx, Bitmap& c, Bitmap& pr) { PenAndInkPreview(ctx, c, pr); }

void RunOilPastelSketch(EffectContext& ctx) {
  BeginWrapper(ctx);
  // The routine raises the contrast of what it is given: the source stays as it is.
  Bitmap a(ctx.Form1.Image1());
  Bitmap& r = ctx.Form1.Image2();
  OilPastelStrokes(ctx, a, r);
  ApplyFinishing(ctx, r, r);
  EndWrapper(ctx);
}

void PreviewOilPastelSketch(EffectContext& ctx, Bitmap& c, Bitmap& pr) {
  Bitmap c1(c), c2(c);
  OilPastelStrokes(ctx, c1, c2);
  ApplyFinishing(ctx, c2, pr);
}

}  // namespace limnara
