#pragma once
// Painting 2: an oil painting of textured brush stamps laid along strokes that follow the
// picture's edges. A coarse underpainting with the largest brush comes first; then 501
// passes of strokes with ever smaller brushes, the later ones kept only where they bring the
// canvas closer to the picture.
#include <cstdint>
#include <vector>

#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// The sliders in slot order. dst is painted over entirely and takes src's size. Seeds the
// generator with 1969, so equal inputs give equal paintings.
void PaintBrushSimStrokes(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int tb1, int tb2, int tb5,
                          int tb3, int tb4);

// One entry of the gradient field: the edge strength and the direction a stroke takes there.
struct TVector {
  std::int32_t Magnitude = 0;
  float Angle = 0.0f;
};

// The field of src, W x H entries; the outermost rows and columns stay zero. Flat pixels get
// a random direction from 0 to 0.627 radians, one draw each in row order.
struct GradientField {
  int width = 0;
  int height = 0;
  std::vector<TVector> entries;  // row by row
  const TVector& At(int x, int y) const { return entries[static_cast<std::size_t>(y) * width + x]; }
};
GradientField ComputeGradientField(const Bitmap& src);

// Stamps a 32-bit brush with its top-left corner at (sx, sy) onto a 24-bit canvas: each
// channel first blends the brush colour in by the brush's alpha, then that blend is laid over
// the canvas with the given opacity (0..255). Brush pixels off the canvas are skipped.
void StampBrush(Bitmap& canvas, const Bitmap& brush, int sx, int sy, int opacity);

}  // namespace limnara
