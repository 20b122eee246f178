#pragma once
// Pen & Ink sketch 2 (effect 21): pure black ink on white paper. A threshold against the whole
// picture's mean colour and a 9 x 9 local mean decides each pixel, the ink kernel adds the
// edges, and a clean-up removes isolated specks sweep after sweep. Both work in place on one
// picture, apply no finishing option and draw no random numbers.
#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// Every pixel becomes black or white: white where it is lighter than a threshold made from
// ctx.Form1's average colour, four times its neighbours' mean and TB2; then pixels where the
// ink kernel's response on a softened copy falls below 5 * TB1 - 75 are inked (the two
// outermost rows and columns never are). Progress as pass 1 of 2 while the drawing-parameters
// window is hidden; a cancel stops it after the current row, the rest keeping their colours.
void PenInkThreshold(EffectContext& ctx, Bitmap& bmp);

// Removes specks from a black-and-white picture on its red channel: a white pixel whose
// pyramid-weighted 7 x 7 neighbourhood is dark enough turns black, a black one in light enough
// surroundings turns white (the strength is TB5; 0 switches it off). Sweeps until one changes
// fewer than 20 pixels, at most 11; red is then copied into green and blue. Progress as pass 2
// of 2, also ending the display.
void PenInkCleanup(EffectContext& ctx, Bitmap& bmp);

}  // namespace limnara
