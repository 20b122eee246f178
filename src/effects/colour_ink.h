#pragma once
// Cartoon 2: the picture flattened into areas of even colour where detail is weak, inked
// black along its strongest edges and lightened like a printed cartoon.
#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// Effect 18. Softens Src in place (callers pass a copy); Dst takes Src's size. Applies the
// paper texture itself, twice with the core's pass, and never reads "Soften edges".
void ColourInk(EffectContext& ctx, Bitmap& src, Bitmap& dst);
// The flattening, a first light ink pass and a paper pass; works on Src as scratch.
void ColourInkCore(EffectContext& ctx, Bitmap& src, Bitmap& dst);

}  // namespace limnara
