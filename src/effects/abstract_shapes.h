#pragma once
// Effect 29, "Abstract": layers of random squares and discs in the source's colours, shrinking
// from layer to layer, averaged into one soft picture and then toned.
#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// Seeds the generator with size + layers and paints layers + 1 layers. The last three slider
// values are part of the calling convention only: TB3, TB4 and TB5 are read from the sliders.
// A cancel request ends the layering early; the layers painted so far are still averaged.
void AbstractShapes(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int size, int layers, int colorIntensity,
                    int brightness, int contrast);

}  // namespace limnara
