#pragma once
// Pencil sketch 4 (effect 23): pencil-stroke sprites scattered over white paper. Where the
// source's brightness changes strongly a stroke follows the edge, sized by its strength; in
// flat areas short hatching strokes at two fixed slants (now and then one chosen by the red
// level) come more often the darker the area is. Strokes are tinted with a mix of the source
// colour and its grey.
#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// Dst takes Src's size and is redrawn from white; Src is only read. Seeds the generator with
// 1969. Sets ctx.Form4.EffectIndex to Pencil sketch 4. The first call of the program also turns the 360
// stroke sprites of the cache; while it does, every new sprite clears the cancel request, so
// a cancel given then is dropped and the run goes on. Applies no finishing option. Reports
// progress in one pass outside the preview; a cancel stops it after the current stroke.
void NewPencilSketch(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int edgeThreshold, int iterations,
                     int strokeLength, int abstraction, int colorIntensity);

// The cache's sprite for a whole-degree angle 0..359: a 100 x 100 dark stroke on white,
// turned by that angle and centred; null until the first NewPencilSketch builds it.
const Bitmap* PencilStrokeCacheEntry(int angle);
// Empties the cache, so that the next call builds it again (for tests).
void ClearPencilStrokeCache();

}  // namespace limnara
