#include <cstdint>

#include "effects/effect_runtime.h"
#include "effects/geometry.h"
#include "effects/neighbourhood_filters.h"
#include "drawing/runs/effect_runs.h"
#include "drawing/runs/frames.h"
#include "gfx/thread_pool.h"

namespace limnara {

namespace {

void Outline(Canvas& c, int l, int t, int r, int b) {
  c.MoveTo(l, t);
  c.LineTo(r, t);
  c.LineTo(r, b);
  c.LineTo(l, b);
  c.LineTo(l, t);
}

}  // namespace

// Measured with eight threads against one, most effects' previews at 100 % took as long or
// longer, the oil pastel's six times; at 25 % (800 x 800) it depends on the effect. Those whose
// trials share out well say so in their description (pooledPreview).
bool WorkedAlone(int width, int height) {
  constexpr std::int64_t kAloneArea = std::int64_t{1} << 16;
  return static_cast<std::int64_t>(width) * height <= kAloneArea;
}

bool MergeLacksItsResult(EffectContext& ctx, int effect) {
  return EffectHas(effect, &EffectDescription::mergesResult) &&
         ctx.Form1.Image1().Width() != ctx.Form1.Image2().Width();
}

void ComputePreview(EffectContext& ctx) {
  ParamsWindowServices& form4 = ctx.Form4;
  Bitmap& preview = form4.Image2();
  const Bitmap& source = ctx.Form1.Image1();
  form4.PreviewEffect = form4.EffectIndex;
  // Marked for the preview's whole course, however it ends.
  struct ComputingMark {
    explicit ComputingMark(ParamsWindowServices& w) : window(w) { window.PreviewComputing = true; }
    ~ComputingMark() { window.PreviewComputing = false; }
    ComputingMark(const ComputingMark&) = delete;
    ComputingMark& operator=(const ComputingMark&) = delete;
    ParamsWindowServices& window;
  } computing(form4);

  preview.canvas().Brush.Color = clWhite;
  form4.PreviewCropWidth = 20000 / form4.PreviewZoom;
  form4.PreviewCropHeight = 20000 / form4.PreviewZoom;
  const int w = form4.PreviewCropWidth, h = form4.PreviewCropHeight;
  Bitmap c(w, h);
  // Where the crop reaches beyond a small source, it stays white.
  c.canvas().BitBlt(0, 0, w, h, source, form4.PreviewCropX, form4.PreviewCropY);
  preview.canvas().StretchDraw({1, 1, 199, 199}, c);

  ctx.ProcessMessages();
  form4.PreviewResult = Bitmap(w, h);
  ctx.ProcessMessages();
  preview.canvas().Pen.Color = clBlack;
  Outline(preview.canvas(), 0, 0, 199, 199);
  form4.RefreshImage2();
  ctx.ProcessMessages();

  if (MergeLacksItsResult(ctx, form4.EffectIndex)) form4.SetEffect(TEffectKind::FrameTextureTextOnly);

  Bitmap& pr = form4.PreviewResult;
  const int effect = form4.EffectIndex;
  {
    const CallingThreadAlone alone(WorkedAlone(w, h) && !EffectHas(effect, &EffectDescription::pooledPreview));
    if (!RunPreviewRow(ctx, effect, c, pr)) {
      pr.canvas().Brush.Color = clWhite;
      pr.canvas().FillRect({1, 1, pr.Width() - 1, pr.Height() - 1});
    }
  }
  ctx.Form1.Running = false;
  form4.PreviewEffect = 0;
  form4.PreviewComputing = false;

  preview.SetSize(200, 200);
  if (form4.PreviewZoom == 100 && pr.Width() == 200 && pr.Height() == 200) {
    preview.canvas().CopyRect({1, 1, 198, 198}, pr, {1, 1, 198, 198});
  } else {
    ResampleBilinear(pr, preview);
    Sharpen(preview);
  }
  if (EffectHas(effect, &EffectDescription::softenPreview)) Soften(preview);

  DrawPreviewFrame(preview.canvas());
  form4.RefreshImage2();
}

}  // namespace limnara
