#include "drawing/runs/effect_runs.h"

#include <array>

#include "effects/effect_runtime.h"

namespace limnara {

namespace {

const EffectFamily* FamilyOf(TEffectKind effect) {
  static const std::array<const EffectFamily*, 8> families = {
      &kPencilFamily, &kSketchFamily,      &kStylisedFamily, &kPhotoFamily,
      &kBrushFamily,  &kWatercolourFamily, &kRegionFamily,   &kStrokeSearchFamily};
  for (const EffectFamily* family : families)
    if (family->Owns(effect)) return family;
  return nullptr;
}

}  // namespace

bool EffectAvailable(TEffectKind effect) { return FamilyOf(effect) != nullptr; }

bool RunEffectWrapper(EffectContext& ctx, TEffectKind effect) {
  const EffectFamily* family = FamilyOf(effect);
  if (!family) return false;
  family->Wrapper(ctx, effect);
  return true;
}

bool RunPreviewRow(EffectContext& ctx, TEffectKind effect, Bitmap& c, Bitmap& pr) {
  const EffectFamily* family = FamilyOf(effect);
  if (!family) return false;
  family->PreviewRow(ctx, effect, c, pr);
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
  r.canvas().BitBlt(0, 0, w, h, r, (r.Width() - w) / 2, (r.Height() - h) / 2);
  r.SetSize(w, h);
}

}  // namespace limnara
