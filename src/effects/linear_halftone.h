#pragma once
// Effect 26, linear halftoning: one horizontal line per band of square cells, thick where the
// picture is dark and thin where it is light. The screen's angle comes from the callers, which
// turn the picture before and after.
#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// Draws the lines onto dst, which the caller makes white and as large as src. The cell size
// is TB1 / 2 + 4 pixels; TB5 is the share of the source colour in the line colour. Never
// stops early.
void LinearHalftone(EffectContext& ctx, const Bitmap& src, Bitmap& dst);
// The same onto a dst as large as src whose pixels are not written yet (Bitmap::ForOverwrite):
// its rows are whitened as the lines are drawn, on every core, instead of in a pass before.
void LinearHalftoneOnFresh(EffectContext& ctx, const Bitmap& src, Bitmap& dst);

}  // namespace limnara
