#pragma once
// Oil pastel sketch (effect 16): stamps of the scanned pastel stroke, each tinted with the mean
// source colour under it, laid on cream paper from large to small and kept only where they
// bring the drawing closer to the source; a Sobel outline then darkens the edges.
#include <cstdint>

#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// Raises Src's contrast in place first, so callers pass a copy. Dst takes Src's size; the
// number of stamps follows the size Dst had when passed. Lowers TrackBar1 to TrackBar2 when
// it is not below it. Continues the program's random sequence. Clears ctx.Form1.Running at its
// end, also when cancelled.
void OilPastelStrokes(EffectContext& ctx, Bitmap& src, Bitmap& dst);

// The number of stamp attempts the run shares out among its sizes, from the size Dst was
// passed with and the three sliders.
std::int64_t OilPastelBudget(int width, int height, int tb1, int tb2, int tb5);

}  // namespace limnara
