// Runs and previews of the photo effects, merging, the finishing alone, linear halftoning and Abstract.
#include <cstdint>
#include <cstring>
#include <exception>
#include <utility>

#include "drawing/runs/effect_runs.h"
#include "effects/abstract_shapes.h"
#include "effects/effect_runtime.h"
#include "effects/geometry.h"
#include "effects/linear_halftone.h"
#include "effects/merge_source_result.h"
#include "effects/neighbourhood_filters.h"
#include "effects/vintage_photo.h"
#include "effects/vivify.h"
#include "gfx/thread_pool.h"

namespace limnara {

// The halftone is drawn on the picture widened by 25 pixels on every side, the margins filled
// from the neighbouring strips, so that the cells along the border, which the turn moves
// outwards, still see the picture instead of white.
Bitmap PaddedForHalftone(const Bitmap& s) {
  // The picture is drawn in on every core, and only what it leaves (the margins) is whitened
  // before the strips are copied: whitening the whole of it first would be a pass of its own.
  Bitmap p = Bitmap::ForOverwrite(s.Width() + 50, s.Height() + 50);
  const int wp = p.Width(), hp = p.Height(), w = s.Width(), sb = s.BytesPerPixel();
  ParallelFor(hp, 4 * RowGrain(wp), [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      std::uint8_t* row = p.ScanLine(y);
      if (y < 25 || y >= 25 + s.Height()) {
        std::memset(row, 255, static_cast<std::size_t>(wp) * 3);
        continue;
      }
      std::memset(row, 255, 25 * 3);
      const std::uint8_t* from = s.ScanLine(y - 25);
      std::uint8_t* to = row + 25 * 3;
      if (sb == 3) {
        std::memcpy(to, from, static_cast<std::size_t>(w) * 3);
      } else {
        for (int x = 0; x < w; ++x, from += sb, to += 3) std::memcpy(to, from, 3);
      }
      std::memset(row + (25 + w) * 3, 255, 25 * 3);
    }
  });
  Canvas& c = p.canvas();
  c.CopyRect({0, 0, 25, hp - 1}, p, {25, 0, 50, hp - 1});
  c.CopyRect({0, 0, wp - 1, 25}, p, {0, 25, wp - 1, 50});
  c.CopyRect({wp - 25, 0, wp - 1, hp - 1}, p, {wp - 50, 0, wp - 25, hp - 1});
  c.CopyRect({0, hp - 25, wp - 1, hp - 1}, p, {0, hp - 50, wp - 1, hp - 25});
  return p;
}

namespace {

// The line screen runs at the angle of TB2: the picture is turned, screened with horizontal
// lines and turned back; r receives the centre of the result at s's size.
void RotatedHalftone(EffectContext& ctx, const Bitmap& s, Bitmap& r, bool fullRun) {
  const int angle = ctx.TB(2);
  Bitmap p = PaddedForHalftone(s);
  if (fullRun) {
    r.SetSize(p.Width(), p.Height());
    ReportProgress(ctx, 0, 100, 1, 3);
    ctx.ProcessMessages();
    ctx.Form1.SetImage2Visible(false);
  }
  RotateToBoundingBox(ctx, p, r, angle);
  // Nothing of the padded source is kept, and the halftone whitens the new picture as it draws.
  p = Bitmap::ForOverwrite(r.Width(), r.Height());
  LinearHalftoneOnFresh(ctx, r, p);
  // Only the centre of the picture turned back is kept: it is turned straight into r.
  const bool cut = RotateToBoundingBoxCentre(ctx, p, r, -angle, s.Width(), s.Height());
  if (!cut) RotateToBoundingBox(ctx, p, r, -angle);
  p = Bitmap();
  if (fullRun) ctx.ProcessMessages();
  if (!cut) CutCentre(r, s.Width(), s.Height());
  auto step = [&](int percent) {
    if (!fullRun) return;
    ReportProgress(ctx, percent, 100, 3, 3);
    ctx.ProcessMessages();
  };
  step(95);
  Soften(r);
  step(97);
  Sharpen(r);
  step(99);
  Sharpen(r);
  step(100);
}

// Vivify and Vintage photo give their own picture, which the result takes rather than a copy
// of it.
void PhotoRun(EffectContext& ctx, void (*photo)(EffectContext& ctx, Bitmap& src, Bitmap& dst)) {
  BeginWrapper(ctx);
  PrepareResult(ctx, true, false, true);
  Bitmap a(ctx.Form1.Image1());
  Bitmap b;
  photo(ctx, a, b);
  Bitmap& r = ctx.Form1.Image2();
  r = std::move(b);
  ApplyFinishing(ctx, r, r);
  EndWrapper(ctx);
}

}  // namespace

void RunVivifyPhoto(EffectContext& ctx) { PhotoRun(ctx, Vivify); }

void PreviewVivifyPhoto(EffectContext& ctx, Bitmap& c, Bitmap& pr) {
  Vivify(ctx, c, pr);
  ApplyFinishing(ctx, pr, pr);
}

void RunVintagePhoto(EffectContext& ctx) { PhotoRun(ctx, VintagePhoto); }

void PreviewVintagePhoto(EffectContext& ctx, Bitmap& c, Bitmap& pr) {
  ctx.Form1.Running = true;
  VintagePhoto(ctx, c, pr);
  ApplyFinishing(ctx, pr, pr);
}

// Merges with the current result: a result larger than the source (one with a frame, say)
// gives its centre part.
void RunMergeSourceResult(EffectContext& ctx) {
  BeginWrapper(ctx);
  const Bitmap& s = ctx.Form1.Image1();
  Bitmap& r = ctx.Form1.Image2();
  const Bitmap a(s);
  Bitmap b(s.Width(), s.Height());
  const int dx = (r.Width() - s.Width()) / 2, dy = (r.Height() - s.Height()) / 2;
  b.canvas().CopyRect({0, 0, b.Width(), b.Height()}, r, {dx, dy, r.Width() - dx, r.Height() - dy});
  MergeSourceAndResult(ctx, a, b);
  ApplyFinishing(ctx, b, r);
  EndWrapper(ctx);
}

void PreviewMergeSourceResult(EffectContext& ctx, Bitmap& c, Bitmap& pr) {
  // Both crops come from the same place of their pictures.
  const ParamsWindowServices& form4 = ctx.Form4;
  const int w = c.Width(), h = c.Height();
  const int x = form4.PreviewCropX, y = form4.PreviewCropY;
  c = Bitmap(w, h);
  c.canvas().BitBlt(0, 0, w, h, ctx.Form1.Image1(), x, y);
  pr = Bitmap(w, h);
  pr.canvas().BitBlt(0, 0, w, h, ctx.Form1.Image2(), x, y);
  MergeSourceAndResult(ctx, c, pr);
  ApplyFinishing(ctx, pr, pr);
}

void RunFrameTextureTextOnly(EffectContext& ctx) {
  BeginWrapper(ctx);
  ApplyFinishing(ctx, ctx.Form1.Image1(), ctx.Form1.Image2());
  EndWrapper(ctx);
}

void PreviewFrameTextureTextOnly(EffectContext& ctx, Bitmap& c, Bitmap& pr) { ApplyFinishing(ctx, c, pr); }

void RunLinearHalftoning(EffectContext& ctx) {
  const int zoom = ctx.Form1.Zoom();
  BeginWrapper(ctx);
  PrepareResult(ctx, true, false, true);
  // The turned pictures are up to twice the source's area: on a large photo they may not fit.
  try {
    Bitmap& r = ctx.Form1.Image2();
    RotatedHalftone(ctx, ctx.Form1.Image1(), r, true);
    ApplyFinishing(ctx, r, r);
    ctx.Form1.SetImage2Visible(true);
    EndWrapper(ctx);
    ctx.Form1.SetZoom(zoom);
  } catch (const std::exception&) {
    EndWrapperOutOfMemory(ctx, zoom);
  }
}

void PreviewLinearHalftoning(EffectContext& ctx, Bitmap& c, Bitmap& pr) {
  Bitmap r;
  RotatedHalftone(ctx, c, r, false);
  ApplyFinishing(ctx, r, pr);
}

void RunAbstract(EffectContext& ctx) {
  BeginWrapper(ctx);
  PrepareResult(ctx, true, false, true);
  const Bitmap& s = ctx.Form1.Image1();
  const Bitmap a(s);
  Bitmap b(s.Width(), s.Height());
  AbstractShapes(ctx, a, b, ctx.TB(1), ctx.TB(2) + 1, ctx.TB(5), ctx.TB(3), ctx.TB(4));
  ApplyFinishing(ctx, b, ctx.Form1.Image2());
  EndWrapper(ctx);
}

void PreviewAbstract(EffectContext& ctx, Bitmap& c, Bitmap& pr) {
  Bitmap c1(c), c2(c);
  AbstractShapes(ctx, c1, c2, ctx.TB(1), ctx.TB(2), ctx.TB(5), ctx.TB(3), ctx.TB(4));
  ApplyFinishing(ctx, c2, pr);
}

}  // namespace limnara
