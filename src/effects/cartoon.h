#pragma once
// Cartoon 1: regions of even colour grown from random seeds, posterised and merged, dark
// outlines where the softened source has strong edges, then block contrast and saturation.
#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// The region mask floods each grown region with this colour (red 255, green 127, blue 0).
constexpr TColor kCartoonRegionMarker = 0x007FFF;

// Dst takes Src's size and is rewritten; Src is only read. Continues the program's random
// sequence. A normal end clears Running; a cancelled call leaves it set.
void Cartoonify(EffectContext& ctx, const Bitmap& src, Bitmap& dst);

}  // namespace limnara
