/*
 * Paints a retouch stroke in two stages: dabs lower mask cells and tint the result under the
 * brush, then the release renders the current effect on a patch of the source and blends it in by
 * the mask. The mask and its box of lowered cells carry the stroke from the dabs to the release.
 * The mask must be allocated before the first dab and refilled between strokes, since rendering
 * leaves it as it is. The tint must be out of the result before the render, or the blend would
 * keep part of it.
 */
#include "drawing/runs/manual_brush.h"

#include <algorithm>
#include <cmath>

#include "drawing/runs/effect_runs.h"
#include "effects/abstract_shapes.h"
#include "effects/effect_runtime.h"
#include "effects/emergence.h"
#include "effects/geometry.h"
#include "effects/linear_halftone.h"
#include "effects/median_histogram.h"
#include "effects/merge_source_result.h"
#include "effects/neighbourhood_filters.h"
#include "effects/pen_ink_threshold.h"
#include "effects/pencil_sketch.h"
#include "gfx/thread_pool.h"
#include "painting/median_bilateral.h"

namespace limnara {

// --- the mask ---

void TManualBrushMask::Allocate(int width, int height) {
  // A negative side counts as 0, which leaves no cells, so Allocated() then answers false.
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  cells_.assign(static_cast<std::size_t>(width_) * height_, 255);
  ResetBox();
}

void TManualBrushMask::Release() {
  cells_ = {};
  width_ = height_ = 0;
  ResetBox();
}

void TManualBrushMask::ResetBox() {
  left_ = top_ = 0;
  // Right below left is the mark of an empty box, which Touched() tests.
  right_ = bottom_ = -1;
}

void TManualBrushMask::Lower(int x, int y, int value) {
  std::uint8_t& cell = cells_[Index(x, y)];
  // The lowest value wins, so overlapping dabs do not add up: 127 over 127 stays 127. A dab that
  // changes nothing does not widen the box either.
  if (value >= cell) return;
  cell = static_cast<std::uint8_t>(std::max(0, value));
  // The first cell sets the box outright; a minimum taken against the reset box's 0 would stretch
  // it to the picture's corner.
  if (!Touched()) {
    left_ = right_ = x;
    top_ = bottom_ = y;
    return;
  }
  left_ = std::min(left_, x);
  right_ = std::max(right_, x);
  top_ = std::min(top_, y);
  bottom_ = std::max(bottom_, y);
}

void TManualBrushMask::Refill() {
  if (!Touched()) return;
  // Cells outside the box still hold 255, so filling the box is enough. The + 1 is there because
  // right_ is inclusive.
  for (int y = top_; y <= bottom_; ++y) std::fill_n(cells_.begin() + Index(left_, y), right_ - left_ + 1, 255);
  ResetBox();
}

// --- sizes and the brush picture ---

int ManualBrushSide(int size, bool x2) {
  // An odd size goes up to the next even one: 99 gives 100, or 200 when doubled.
  const int side = size + size % 2;
  return x2 ? 2 * side : side;
}

int ManualBrushCursorSide(int zoom, int size, bool x2) {
  // At zoom 100 and size 99 this is 9900 / 120 = 82, so the cursor is 83 wide, or 166 doubled.
  const int a = std::clamp(zoom * size / 120, 16, 250);
  return x2 ? 2 * (a + 1) : a + 1;
}

namespace {

void CursorMarks(Canvas& c, int n, TColor outer, TColor inner) {
  c.Brush.Style = BrushStyle::bsClear;
  c.Pen.Color = outer;
  c.Ellipse(0, 0, n, n);
  c.Pen.Color = inner;
  c.Ellipse(1, 1, n - 1, n - 1);
  c.MoveTo(n / 2, n / 2 - 3);
  c.LineTo(n / 2, n / 2 + 4);
  c.MoveTo(n / 2 - 3, n / 2);
  c.LineTo(n / 2 + 4, n / 2);
}

}  // namespace

void DrawManualBrushCursor(int n, Bitmap& mask, Bitmap& colour) {
  mask = Bitmap(n, n);
  mask.Fill(clWhite);
  // Both pictures are drawn by the same helper, so the black mask pixels coincide with the marks
  // in the colour picture.
  CursorMarks(mask.canvas(), n, clBlack, clBlack);
  colour = Bitmap(n, n);
  colour.Fill(clBlack);
  CursorMarks(colour.canvas(), n, clWhite, clBlack);
}

const Bitmap& ManualBrushShape() {
  // Built on the first call and shared from then on; callers get a reference to the one picture.
  static const Bitmap shape = [] {
    Bitmap b(kManualBrushShapeSide, kManualBrushShapeSide);
    const double centre = (kManualBrushShapeSide - 1) / 2.0, radius = kManualBrushShapeSide / 2.0;
    for (int y = 0; y < b.Height(); ++y) {
      std::uint8_t* row = b.ScanLine(y);
      for (int x = 0; x < b.Width(); ++x) {
        // Full strength over the inner half, fading smoothly to nothing at the rim.
        const double d = std::hypot(x - centre, y - centre) / radius;
        // u is 0 up to 0.45 of the radius and 1 from the rim outwards, corners included. The curve
        // below has no slope at either end, so no edge shows; halfway, at d = 0.725, it gives
        // about 128.
        const double u = std::clamp((d - 0.45) / 0.55, 0.0, 1.0);
        const int v = static_cast<int>(std::lround(255.0 * u * u * (3.0 - 2.0 * u)));
        row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<std::uint8_t>(v);
      }
    }
    return b;
  }();
  return shape;
}

Bitmap MakeManualBrushBitmap(const Bitmap& shape, int size, bool x2) {
  const int side = ManualBrushSide(size, x2);
  Bitmap brush(side, side);
  ResizeBilinear(shape, brush);
  return brush;
}

// --- the dab ---

void StampManualBrush(TManualBrushMask& mask, const Bitmap& brush, Bitmap& overlay, int x0, int y0, int strength) {
  const int w = brush.Width(), h = brush.Height();
  const int bpp = overlay.BytesPerPixel();
  for (int r = 0; r < h; ++r) {
    const std::uint8_t* b = brush.ScanLine(r);
    const int y = y0 + r;
    // The overlay is indexed from the brush's corner and the mask from the picture's, so each is
    // clipped by itself and a row may lie on just one of them.
    const bool onOverlay = r < overlay.Height();
    const bool onMask = y >= 0 && y < mask.Height();
    if (!onOverlay && !onMask) continue;
    std::uint8_t* o = onOverlay ? overlay.ScanLine(r) : nullptr;
    for (int c = 0; c < w; ++c) {
      const int bB = b[3 * c], bG = b[3 * c + 1], bR = b[3 * c + 2];
      // A white brush pixel marks nothing: the mask formula's rounding would otherwise lower
      // every cell of the brush's square to 254 at most strengths.
      if (bR >= 250) continue;
      if (o && c < overlay.Width()) {
        std::uint8_t* p = o + bpp * c;
        // Red and blue get a floor and green a ceiling: brush value 0 gives at least 150, at most
        // 0 and at least 150. From brush value 150 up the pixel keeps its colour, though its mask
        // cell is still lowered. Stamping the same pixels again changes nothing more.
        p[2] = static_cast<std::uint8_t>(std::max<int>(p[2], 150 - bR));
        p[1] = static_cast<std::uint8_t>(std::min<int>(p[1], 3 * bG));
        p[0] = static_cast<std::uint8_t>(std::max<int>(p[0], 150 - bB));
      }
      const int x = x0 + c;
      // At strength 100 the cell gets the brush value itself; at 50 the darkest brush pixel gives
      // 127, about half the effect.
      if (onMask && x >= 0 && x < mask.Width()) mask.Lower(x, y, ManualBrushMaskValue(bR, strength));
    }
  }
}

Bitmap CopyClipped(const Bitmap& from, int x, int y, int w, int h) {
  Bitmap patch(std::max(0, w), std::max(0, h));
  // The new picture is white; only the part that lies on `from` is copied in.
  const int l = std::max(x, 0), t = std::max(y, 0);
  const int r = std::min(x + w, from.Width()), b = std::min(y + h, from.Height());
  // With x = -10 and w = 100 on a wide enough picture, 90 columns are copied, starting at column
  // 10 of the patch.
  if (r > l && b > t) patch.canvas().BitBlt(l - x, t - y, r - l, b - t, from, l, t);
  return patch;
}

void ManualBrushDab(Bitmap& result, TManualBrushMask& mask, const Bitmap& brush, int x, int y, int strength) {
  const int d = brush.Width(), e = brush.Height();
  if (d <= 0 || e <= 0) return;
  // A brush 100 wide at x = 50 covers columns 0 to 99.
  const int left = x - d / 2, top = y - e / 2;
  Bitmap patch = CopyClipped(result, left, top, d, e);
  StampManualBrush(mask, brush, patch, left, top, strength);
  const int l = std::max(left, 0), t = std::max(top, 0);
  const int r = std::min(left + d, result.Width()), b = std::min(top + e, result.Height());
  // Only the part on the picture goes back; l - left skips the patch columns that hang over the
  // left edge.
  if (r > l && b > t) result.canvas().BitBlt(l, t, r - l, b - t, patch, l - left, t - top);
}

// --- the stroke ---

TRect ManualStrokePatch(const TManualBrushMask& mask) {
  if (!mask.Touched()) return {};
  const TRect box = mask.TouchedBox();
  // The inclusive box becomes an exclusive one here: touched columns 20 to 40 give 10 to 50, the
  // last column being 49. Cells in the margin hold 255, so the effect sees those pixels but the
  // blend leaves them alone.
  return {std::max(box.left - 10, 0), std::max(box.top - 10, 0), std::min(box.right + 10, mask.Width()),
          std::min(box.bottom + 10, mask.Height())};
}

void BlendManualBrush(Bitmap& previous, const Bitmap& effect, const TManualBrushMask& mask, int left, int top) {
  // The effect picture may differ in size or pixel format, hence the common size and two separate
  // strides. Only the right and bottom are limited: left and top must not be negative, as At()
  // does not check.
  const int w = std::min({previous.Width(), effect.Width(), mask.Width() - left});
  const int h = std::min({previous.Height(), effect.Height(), mask.Height() - top});
  const int bs = previous.BytesPerPixel(), be = effect.BytesPerPixel();
  for (int r = 0; r < h; ++r) {
    std::uint8_t* s = previous.ScanLine(r);
    const std::uint8_t* d = effect.ScanLine(r);
    for (int c = 0; c < w; ++c) {
      const int m = mask.At(left + c, top + r);
      if (m == 255) continue;
      // Mask 127 with 200 before and 100 from the effect gives (100 * 128 + 200 * 127) / 255 =
      // 149. A fourth byte, if there is one, is not touched.
      for (int k = 0; k < 3; ++k)
        s[bs * c + k] = static_cast<std::uint8_t>((d[be * c + k] * (255 - m) + s[bs * c + k] * m) / 255);
    }
  }
}

namespace {

// Draws dst over src, then the finishing options from src into dst.
void ThenFinishing(EffectContext& ctx, Bitmap& src, Bitmap& dst) {
  src.canvas().Draw(0, 0, dst);
  ApplyFinishing(ctx, src, dst);
}

// b turned back from its turned state a, its centre cut to w x h.
void TurnBackAndCentre(EffectContext& ctx, Bitmap& a, Bitmap& b, int angle, int w, int h) {
  RotateToBoundingBox(ctx, b, a, angle);
  b.SetSize(w, h);
  // The offsets are negative when the turned picture is larger, which cuts its margins evenly: 180
  // into 100 is drawn at -40. The new size has to be set first, since the offsets use it.
  b.canvas().Draw((b.Width() - a.Width()) / 2, (b.Height() - a.Height()) / 2, a);
}

}  // namespace

// src is working space here: several cases overwrite it, so the caller must not count on its
// pixels afterwards.
void ProcessManualBrush(EffectContext& ctx, Bitmap& src, Bitmap& dst) {
  const int w = src.Width(), h = src.Height();
  switch (ctx.Form4.EffectIndex) {
    case EffectNumber(TEffectKind::PencilSketch1): {
      Bitmap a(src), b(dst);
      // The angle is that of the full run; the preview row turns by 30 degrees instead.
      RotateToBoundingBox(ctx, b, a, 40);
      DrawPencilSketch(ctx, a, b);
      TurnBackAndCentre(ctx, a, b, -40, w, h);
      Soften(b);
      dst = std::move(b);
      break;
    }
    case EffectNumber(TEffectKind::Painting3): {
      Bitmap a(src);
      BoxBlur(a);
      MedianFilter(ctx, dst, a, ctx.TB(2) + 1, 1, 1);
      Sharpen(a);
      MedianBilateralPainting(ctx, a, dst, 1, 1);
      break;
    }
    case EffectNumber(TEffectKind::MergeSourceResult):
      // dst comes in with the result's patch rather than a copy of src, as the merge needs both
      // pictures.
      MergeSourceAndResult(ctx, src, dst);
      ThenFinishing(ctx, src, dst);
      break;
    case EffectNumber(TEffectKind::PenInkSketch2):
      PenInkThreshold(ctx, src);
      for (int i = 0; i < 3; ++i) PenInkCleanup(ctx, src);
      ApplyFinishing(ctx, src, dst);
      break;
    case EffectNumber(TEffectKind::Emergence):
    case EffectNumber(TEffectKind::Emergence2): {
      Bitmap a(src), b(src);
      if (ctx.Form4.EffectIndex == EffectNumber(TEffectKind::Emergence))
        RandomPolygons(ctx, a, b);
      else
        ShadedTriangles(ctx, a, b);
      ApplyFinishing(ctx, b, dst);
      break;
    }
    case EffectNumber(TEffectKind::LinearHalftoning): {
      const int angle = ctx.TB(2);
      // The padding adds 25 pixels on each side, so a 100 x 100 patch is turned as 150 x 150.
      // Cutting the centre at the end removes it again.
      Bitmap b = PaddedForHalftone(src), a;
      RotateToBoundingBox(ctx, b, a, angle);
      b.SetSize(a.Width(), a.Height());
      b.Fill(clWhite);
      LinearHalftone(ctx, a, b);
      TurnBackAndCentre(ctx, a, b, -angle, w, h);
      Soften(b);
      Sharpen(b);
      dst = std::move(b);
      break;
    }
    case EffectNumber(TEffectKind::Abstract):
      // The second slider counts the first pass's progress steps: at 0 there would be none.
      AbstractShapes(ctx, src, dst, ctx.TB(1), std::max(1, ctx.TB(2)), ctx.TB(5), ctx.TB(3), ctx.TB(4));
      ThenFinishing(ctx, src, dst);
      break;
    default:
      // Every other effect renders its patch as its live-preview row renders the crop; those
      // rows already end with the finishing options where the patch wants them.
      RunPreviewRow(ctx, ctx.Form4.EffectIndex, src, dst);
      break;
  }
}

TRect RenderManualStroke(EffectContext& ctx, Bitmap& result, const Bitmap& source, const TManualBrushMask& mask,
                         int offX, int offY) {
  const TRect patch = ManualStrokePatch(mask);
  const int w = patch.Width(), h = patch.Height();
  if (w <= 0 || h <= 0) return {};
  // The patch is in result coordinates: with offX = 20, result column 120 is source column 100.
  // What lies on the frame falls outside the source and comes in white.
  Bitmap src = CopyClipped(source, patch.left - offX, patch.top - offY, w, h);
  Bitmap dst = ctx.Form4.EffectIndex == EffectNumber(TEffectKind::MergeSourceResult) ? CopyClipped(result, patch.left, patch.top, w, h)
                                                                : Bitmap(src);
  // Routines that read their crop from the source themselves find the patch there.
  ParamsWindowServices& form4 = ctx.Form4;
  // The preview shares these fields, so they are put back whether the render returns or throws.
  const int cropX = form4.PreviewCropX, cropY = form4.PreviewCropY;
  const int cropW = form4.PreviewCropWidth, cropH = form4.PreviewCropHeight;
  form4.PreviewCropX = patch.left - offX;
  form4.PreviewCropY = patch.top - offY;
  form4.PreviewCropWidth = w;
  form4.PreviewCropHeight = h;
  const auto restoreCrop = [&] {
    form4.PreviewCropX = cropX;
    form4.PreviewCropY = cropY;
    form4.PreviewCropWidth = cropW;
    form4.PreviewCropHeight = cropH;
  };
  // A stroke starts with no stop pending: a routine that gave up on an earlier stroke raised the
  // flag itself, and a stroke that began with it would end at its first poll.
  ctx.Form2.CancelRequested = false;
  try {
    // A patch of at most 65536 pixels, such as 256 x 256, counts as small enough for the calling
    // thread alone.
    const CallingThreadAlone alone(WorkedAlone(w, h));
    ProcessManualBrush(ctx, src, dst);
  } catch (...) {
    // Nothing has been written into result at this point, so a failed render leaves the picture
    // without a half-blended patch.
    restoreCrop();
    throw;
  }
  restoreCrop();
  // src is read afresh from the result, because the blend needs the pixels from before the stroke
  // and not the source's.
  src = CopyClipped(result, patch.left, patch.top, w, h);
  BlendManualBrush(src, dst, mask, patch.left, patch.top);
  result.canvas().Draw(patch.left, patch.top, src);
  return patch;
}

}  // namespace limnara
