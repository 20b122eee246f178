#pragma once
// The sprite-brush stroke engine and Painting 8, the expressive brushstrokes drawn with it.
#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// Paints over dst (same size as src, neither cleared nor resized) with one brush mark in ten
// orientations, filled with the mean colour of src under it. Pass 1 uses brush cell (1, 2) of
// the brush sheet, any other pass cell (1, 7). Seeds the generator with 1969.
void PaintBrushstrokes(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int size, int strokesPerCell, int range,
                       int pass);

// Painting 8. Raises src's contrast in place first, so callers pass a copy; dst holds the
// starting canvas (a copy of the picture) and receives the painting.
void ExpressivePainting(EffectContext& ctx, Bitmap& src, Bitmap& dst);

}  // namespace limnara
