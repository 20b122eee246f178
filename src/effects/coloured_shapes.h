#pragma once
// Pixelation and Colored dots: the picture rebuilt on white from flat squares or discs, laid
// from the largest size down to the smallest wherever a shape brings the drawing closer to
// the source.
#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// Effect 10: filled squares.
void ColouredSquares(EffectContext& ctx, const Bitmap& src, Bitmap& dst);
// Effect 11: discs outlined a little darker than their fill.
void ColouredCircles(EffectContext& ctx, const Bitmap& src, Bitmap& dst);

// The attempts of one level of shape size s among `levels`, minus one (the level makes this
// many plus one). Worked in 64 bits, so large photos with small shapes reach the cap of
// 100000 instead of wrapping.
int ShapeAttemptCount(int width, int height, int size, int levels, int amount, bool running);

}  // namespace limnara
