#pragma once
// Paintings 5 and 6: flat patches of colour grown from random seeds in square rings, each
// painted in its mean colour through a paper or canvas texture; what stays bare is filled
// from the picture through the same texture, and the picture's edges are drawn in darker.
#include <string_view>

#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// kind "Watercolor" paints through the watercolour texture and lightens bright pixels with a
// grain; any other kind ("Impasto") uses the impasto texture and no grain. Reads its five
// sliders itself. dst takes src's size. The routine does not seed the generator: it goes on
// with the program's sequence. Clears the busy flag when it ends normally; a cancel request
// leaves dst with the patches painted so far and the busy flag as it was.
void RegionGrowingPaint(EffectContext& ctx, const Bitmap& src, Bitmap& dst, std::string_view kind);

}  // namespace limnara
