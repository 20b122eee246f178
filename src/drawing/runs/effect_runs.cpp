#include "drawing/runs/effect_runs.h"

#include <cstring>
#include <utility>

#include "effects/effect_runtime.h"
#include "gfx/thread_pool.h"

namespace limnara {

bool EffectAvailable(int effect) {
  const EffectDescription* description = FindDescription(effect);
  return description && description->run && description->preview;
}

bool RunEffectWrapper(EffectContext& ctx, int effect) {
  if (!EffectAvailable(effect)) return false;
  DescriptionOf(effect).run(ctx);
  return true;
}

bool RunPreviewRow(EffectContext& ctx, int effect, Bitmap& c, Bitmap& pr) {
  if (!EffectAvailable(effect)) return false;
  DescriptionOf(effect).preview(ctx, c, pr);
  return true;
}

void BeginWrapper(EffectContext& ctx, bool setRunning) {
  if (setRunning) ctx.Form1.Running = true;
  ctx.Form1.SetZoom(100);
}

void PrepareResult(EffectContext& ctx, bool copy, bool white, bool centre) {
  Bitmap& r = ctx.Form1.Image2();
  if (copy) r.Assign(ctx.Form1.Image1());
  if (white) {
    r.canvas().Brush.Color = clWhite;
    r.canvas().Brush.Style = BrushStyle::bsSolid;
    r.canvas().FillRect({0, 0, r.Width(), r.Height()});
  }
  if (centre) ctx.Form1.CenterImages();
}

void EndWrapper(EffectContext& ctx) {
  ctx.Form1.Finalize();
  ctx.Form1.Running = false;
}

void EndWrapperOutOfMemory(EffectContext& ctx, int zoom) {
  ReportProgress(ctx, 101, 100, 3, 3);
  ctx.ProcessMessages();
  ctx.Form1.Running = false;
  ctx.Form1.SetZoom(zoom);
  ctx.Application.ShowMessage(kNotEnoughMemory);
  ctx.Form1.SetImage2Visible(true);
  ctx.Form2.CancelRequested = true;
}

void CutCentre(Bitmap& r, int w, int h) {
  const int dx = (r.Width() - w) / 2, dy = (r.Height() - h) / 2;
  if (r.Width() < w || r.Height() < h || w <= 0 || h <= 0) {
    r.canvas().BitBlt(0, 0, w, h, r, dx, dy);
    r.SetSize(w, h);
    return;
  }
  // The centre lies wholly inside: its rows go straight into a picture of their own, side by
  // side, instead of being moved to the corner and copied again.
  Bitmap cut(w, h, r.Format());
  const std::size_t rowBytes = static_cast<std::size_t>(w) * r.BytesPerPixel();
  // Four times the usual grain: a preview's crop stays on the calling thread.
  ParallelFor(h, 4 * RowGrain(w), [&](int begin, int end) {
    for (int y = begin; y < end; ++y)
      std::memcpy(cut.ScanLine(y), r.ScanLine(y + dy) + static_cast<std::size_t>(dx) * r.BytesPerPixel(), rowBytes);
  });
  r = std::move(cut);
}

}  // namespace limnara
