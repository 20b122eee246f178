#pragma once
// Painting 3: a pre-filtered picture flattened into patches of similar colour by merging
// 2 x 2 blocks over and over on a grid that moves by one pixel between passes.
#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// src is the box-blurred, median-filtered and sharpened picture, consumed in place; dst (a
// different bitmap) receives the painting with "Soften edges" and the paper texture applied.
// Seeds the generator with 1969 without drawing from it.
void MedianBilateralPainting(EffectContext& ctx, Bitmap& src, Bitmap& dst, int phase, int phases);

// One merging pass on the grid of 2 x 2 blocks that starts at (offset, offset): the pixels of
// a block close enough in colour to its top-left pixel take the members' rounded mean.
void MergeSimilarBlocks(Bitmap& bmp, int colourBlending, int offset);

}  // namespace limnara
