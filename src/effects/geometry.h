#pragma once
// Geometry and resampling: crop, inversion, bilinear scaling, rotations.
#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// In place: the area |x2 - x1| x |y2 - y1| whose top left is (x1, y1).
void CropBitmap(Bitmap& bmp, int x1, int y1, int x2, int y2);
void InvertColors(Bitmap& bmp);
// Fills dst, which keeps its size, with src scaled bilinearly (15-bit fixed point).
void ResampleBilinear(const Bitmap& src, Bitmap& dst);
// Both 24-bit; equal sizes copy, otherwise dst keeps its size (16-bit fixed point).
void ResizeBilinear(const Bitmap& src, Bitmap& dst);
void ResizeBilinear(Bitmap& src, Bitmap& dst);

}  // namespace limnara
