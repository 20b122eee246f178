#pragma once
// The pixel half of the retouch brush: the stroke's mask, the brush picture, the dab, the patch
// renderer and the blend of a stroke into the result. Free of any window, so that the tests
// and the benchmark call it directly.
#include <cstdint>
#include <vector>

#include "drawing/runs/effect_table.h"
#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// One cell per result pixel: 255 untouched, 0 full effect. It also keeps the box of the cells
// that a dab lowered, so that finding and clearing a stroke costs what the stroke covers, not
// what the picture covers.
class TManualBrushMask {
 public:
  void Allocate(int width, int height);
  void Release();
  bool Allocated() const { return !cells_.empty(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  std::uint8_t At(int x, int y) const { return cells_[Index(x, y)]; }
  // Lowers the cell to value when that is below what it holds; the point must lie inside.
  void Lower(int x, int y, int value);
  bool Touched() const { return right_ >= left_; }
  // The touched cells' box, right and bottom inclusive; only meaningful when Touched().
  TRect TouchedBox() const { return {left_, top_, right_, bottom_}; }
  // Every touched cell back to 255.
  void Refill();

 private:
  std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * width_ + x; }
  void ResetBox();
  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> cells_;
  int left_ = 0, top_ = 0, right_ = -1, bottom_ = -1;
};

constexpr int kManualBrushMinSize = 5;
constexpr int kManualBrushMaxSize = 199;
constexpr int kManualBrushDefaultSize = 99;
constexpr int kManualBrushDefaultStrength = 100;
constexpr int kManualBrushShapeSide = 200;

// The brush picture's side for size s: s + (s mod 2), doubled with "X 2".
int ManualBrushSide(int size, bool x2);
// The cursor's side at a zoom: zoom x s div 120 kept within 16..250, plus 1, doubled with "X 2".
int ManualBrushCursorSide(int zoom, int size, bool x2);
// The mask value a brush pixel of red channel bR leaves at strength t (percent).
inline int ManualBrushMaskValue(int bR, int strength) {
  return strength * bR / 100 + (100 - strength) * 255 / 100;
}
// A brush channel lightened for the brush window's preview at strength t.
inline int ManualBrushPreviewChannel(int c, int strength) { return c * strength / 100 + (100 - strength) * 255 / 100; }

// The brush cursor's two pictures of n x n: where `mask` is black the cursor shows `colour`
// (a white circle around a black one, and a small black cross); elsewhere it is transparent.
void DrawManualBrushCursor(int n, Bitmap& mask, Bitmap& colour);

// The soft round brush shape (dark in the middle, white at the rim), 200 x 200.
const Bitmap& ManualBrushShape();
// The brush picture of a stroke: the shape resampled to the brush's side.
Bitmap MakeManualBrushBitmap(const Bitmap& shape, int size, bool x2);

// One dab's marks with the brush's top left at picture point (x0, y0): the mask lowered where
// the brush lies on it, and overlay (which holds the result's pixels under the brush, its top
// left at the brush's) tinted magenta under the dark brush pixels. Everything clips to the
// brush, the overlay and the mask.
void StampManualBrush(TManualBrushMask& mask, const Bitmap& brush, Bitmap& overlay, int x0, int y0, int strength);
// A dab centred on picture point (x, y): the result under the brush tinted and the mask lowered.
// The patch takes its size from the brush picture, whatever the size slider says meanwhile.
void ManualBrushDab(Bitmap& result, TManualBrushMask& mask, const Bitmap& brush, int x, int y, int strength);

// The patch a stroke renders: the touched box widened by 10 pixels and cut to the picture;
// right and bottom exclusive. Empty when nothing was touched.
TRect ManualStrokePatch(const TManualBrushMask& mask);

// The part of `from` at (x, y) of w x h; where it reaches outside `from`, it is white.
Bitmap CopyClipped(const Bitmap& from, int x, int y, int w, int h);

// Previous := effect x (255 - m) + previous x m, div 255, per channel, m the mask under each pixel
// of the patch placed at (left, top).
void BlendManualBrush(Bitmap& previous, const Bitmap& effect, const TManualBrushMask& mask, int left, int top);

// Renders the current effect (ctx.Form4.EffectIndex) on the source patch src; the output ends in
// dst, which holds a copy of src (for effect 13, the result's patch) when called.
void ProcessManualBrush(EffectContext& ctx, Bitmap& src, Bitmap& dst);

// The pixel work of a stroke's release, on a result that no longer shows the dabs' tint:
// renders the patch of the touched cells from the source (shifted back by offX, offY for a
// framed result) and blends it into the result by the mask. Returns the patch, empty when no
// cell was touched (then nothing is rendered). The render starts with the stop flag clear. The
// mask is left as it is.
TRect RenderManualStroke(EffectContext& ctx, Bitmap& result, const Bitmap& source, const TManualBrushMask& mask,
                         int offX, int offY);

}  // namespace limnara
