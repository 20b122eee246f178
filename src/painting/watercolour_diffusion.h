#pragma once
// Painting 1: the source's colours run along a random walk that keeps to the most similar
// neighbour, under a dark brush-stroke outline of its edges and the grain of watercolour paper.
#include <cstdint>

#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// Dst takes Src's size and receives the painting. Reads its sliders itself (TB1 colour
// blending, TB2 edge intensity, TB5 strength, TB3 darken/lighten, TB4 paper grain). Does not
// seed the generator: with the outline layer (TB2 > 10) the walk follows the stroke engine's
// sequence, which that engine seeds with 1969; without it, the program's running sequence.
// Clears ctx.Form1.Running when it ends normally. When memory runs out it ends its progress
// display, says so, shows the result pane again and returns what it had drawn, with the
// cancel request raised so that the run is not taken for a finished one.
void WatercolorDiffusion(EffectContext& ctx, const Bitmap& src, Bitmap& dst);

}  // namespace limnara
