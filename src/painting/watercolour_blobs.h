#pragma once
// Painting 9: flat watercolour blobs on white paper, each shaped by rays cast from a seed point
// until the source under them drifts from the blob's colour, grained by the watercolour paper
// and laid on more transparently toward its rim; then a lift of the lights and a pencil
// outline.
#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// Dst takes Src's size and is painted from white. The slider values come in slot order: tb1
// number of iterations, tb2 brush size, tb5 brush precision, tb3 edge intensity, tb4
// darken/lighten. Sets ctx.Form4.EffectIndex to Painting 9 and seeds the generator with 1969, so it
// repeats exactly. Leaves ctx.Form1.Running as it found it.
void WatercolorBlobs(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int tb1, int tb2, int tb5, int tb3,
                     int tb4);

}  // namespace limnara
