#pragma once
// Painting 7: brush marks of falling size, each turned at random and filled with the mean
// colour under it, kept only where they bring the painting closer to the picture. The
// brushstroke frame paints its strips with it too.
#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// Raises src's contrast in place first, so callers pass a copy. dst takes src's size and is
// filled with the paper colour ($FBFFFF for effect 15, the frame fill colour otherwise).
// Seeds the generator with 1969 and clears the busy flag when it ends normally.
void RandomBrushStrokes(EffectContext& ctx, Bitmap& src, Bitmap& dst, int minSize, int maxSize, int count, int edge,
                        int precision);

// The paper colour of Painting 7: red 255, green 255, blue 251.
constexpr TColor kPainting7Paper = 0xFBFFFF;

}  // namespace limnara
