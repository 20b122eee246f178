#pragma once
// Painting 10: strokes of a textured round brush, shaded from the stroke colour to a lighter
// rim so they look raised, laid along the source's edges; a schedule counter runs from about
// 1800 down to 4 x TB1 and moves the run from large strokes on bare canvas to many small ones
// on edges. The result is sharpened three times.
#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// The full-size run: dst (the result picture) becomes src's size and receives the painting.
// src's saturation is changed in place.
void Painting10Strokes(EffectContext& ctx, Bitmap& src, Bitmap& dst, int tb1, int tb2, int tb5, int tb3, int tb4);
// The live preview and the retouch brush: "X 2" doubles the strokes instead of tripling them,
// and a stroke's near end may lie outside the picture.
void Painting10StrokesPreview(EffectContext& ctx, Bitmap& src, Bitmap& dst, int tb1, int tb2, int tb5, int tb3,
                              int tb4);

// The schedule, as the routines use it.
namespace raised_strokes {
// t0, where the schedule counter starts: 1800 + the smaller of TB2 div 2 and 50.
int FirstT(int tb2);
// Repetitions per value of t for a w x h source, at least 1.
int Repetitions(int w, int h);
// The stroke-count base at t (t1 = 4 x TB1, where the counter stops).
int Steps(int t, int t1);
// Stroke attempts per repetition for a stroke-count base.
int AttemptsPerRepetition(int steps, int tb2);
}  // namespace raised_strokes

}  // namespace limnara
