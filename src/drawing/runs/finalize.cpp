#include "drawing/runs/finalize.h"

#include "effects/effect_runtime.h"
#include "effects/neighbourhood_filters.h"

namespace limnara {

Bitmap CutToSourceWithMat(const Bitmap& result, int sourceWidth, int sourceHeight, int margin, TColor fill) {
  Bitmap mat(std::max(1, sourceWidth + margin), std::max(1, sourceHeight + margin));
  mat.Fill(fill);
  const int f = margin / 2;
  // A result smaller than the source leaves the uncovered part in the fill colour.
  mat.canvas().BitBlt(f, f, sourceWidth, sourceHeight, result, result.Width() / 2 - sourceWidth / 2,
                      result.Height() / 2 - sourceHeight / 2);
  return mat;
}

void DrawMatLines(Bitmap& bmp, int margin, TColor fill, bool lined, TColor line) {
  const int w = bmp.Width(), h = bmp.Height(), f = margin / 2;
  Canvas& c = bmp.canvas();
  c.Pen.Style = PenStyle::psSolid;
  c.Brush.Style = BrushStyle::bsClear;
  c.Pen.Color = fill;
  c.Rectangle(f, f, w - f, h - f);
  c.Rectangle(f + 1, f + 1, w - f - 1, h - f - 1);
  if (lined) {
    // Two or three pixels out from the picture; for margins below 4 outside the picture.
    const int m = (margin - 5) / 2;
    c.Pen.Color = line;
    c.Rectangle(m, m, w - m, h - m);
  }
  c.Brush.Style = BrushStyle::bsSolid;
}

void ApplyInnerShadow(Bitmap& bmp) {
  ShadePanelEdges(bmp, 0, 0, bmp.Width(), bmp.Height());
  // The mitre of the two shaded edges is softened in the corner block.
  Bitmap corner(10, 10);
  corner.canvas().BitBlt(0, 0, 10, 10, bmp, 0, 0);
  BoxBlur(corner);
  bmp.canvas().BitBlt(0, 0, std::min(10, bmp.Width()), std::min(10, bmp.Height()), corner, 0, 0);
}

void PaintBrushstrokeFrame(EffectContext& ctx, Bitmap& bmp, int margin) {
  const int thickness = BrushstrokeBandThickness(margin);
  for (StrokeBand band : {StrokeBand::Top, StrokeBand::Bottom, StrokeBand::Left, StrokeBand::Right})
    PaintBrushstrokeBand(ctx, bmp, band, thickness);
}

void Finalize(EffectContext& ctx, const FrameSettings& frame, const TextStamp& stampText, const BusyDisplay& busy) {
  MainWindowServices& form1 = ctx.Form1;
  Bitmap& source = form1.Image1();
  const int sourceWidth = source.Width(), sourceHeight = source.Height();
  if (ctx.Form2.CancelRequested) {
    form1.ResultWidth = sourceWidth;
    form1.ResultHeight = sourceHeight;
    // The normal menu bar comes back even when the routine already cleared the busy flag, for
    // which the progress call below shows nothing.
    form1.ProgressEnd();
    ReportProgress(ctx, 100, 100, 1, 1);
    form1.CenterImages();
    form1.Running = false;
    return;
  }
  const bool framed = frame.addFrame;
  const int style = frame.style;
  const int margin = framed && style != kTriptychFrame ? frame.margin : 0;
  const bool shadowed = framed && (style == kRealisticFrame || style == kColoredFrame);
  const TColor fill = ctx.Form4.FrameFillColor;

  if (shadowed) ApplyInnerShadow(form1.Image2());
  Bitmap& result = form1.Image2();
  // Most routines leave a 24-bit result of the source's size, which with no mat is its own
  // cut: the copy into a new picture would give the same bytes (and the canvas's pen and
  // brush stay the result's either way).
  const bool cutIsResult = margin == 0 && result.Width() == sourceWidth && result.Height() == sourceHeight &&
                           result.Format() == PixelFormat::pf24bit;
  if (!cutIsResult) {
    Bitmap mat = CutToSourceWithMat(result, sourceWidth, sourceHeight, margin, fill);
    if (framed && margin > 0 && style != kTriptychFrame)
      DrawMatLines(mat, margin, fill, style == kLinedFrame, ctx.Form4.FrameLineColor);
    result = std::move(mat);
  }
  form1.RefreshImage2();
  form1.ResultWidth = result.Width();
  form1.ResultHeight = result.Height();
  if (shadowed) ApplyInnerShadow(result);

  if (framed && style == kBrushstrokeFrame) {
    form1.CenterImages();
    if (busy) busy(true);
    form1.QuietRun = true;
    form1.Running = true;
    PaintBrushstrokeFrame(ctx, result, margin);
    form1.RefreshImage2();
    form1.Running = false;
    form1.QuietRun = false;
    if (busy) busy(false);
  }

  if (framed) {
    if (style == kRealisticFrame) AddFrame(ctx, result, frame.realisticPicture);
    if (style == kColoredFrame) AddColorFrame(ctx, result, frame.colouredPicture, frame.offsets);
    if (style == kTriptychFrame) MakeHorizontalTriptych(result, frame.margin, frame.panelDistance, fill);
  }

  form1.ResultWidth = result.Width();
  form1.ResultHeight = result.Height();
  form1.Running = false;
  if (!ctx.Form2.Visible()) form1.ShowParamsAgain = true;
  form1.CenterImages();
  if (stampText) stampText();
}

}  // namespace limnara
