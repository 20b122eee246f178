#pragma once
// The textured brush stamps of the stroke-search painting: a brush picture stretched to the
// stroke, faded by "Blending intensity", turned to the stroke's angle, tinted and blended by
// its alpha over a 24-bit canvas.
#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// Stamps a stroke centred at (x, y) with the user's brush (the data window's Painting4Brush),
// in the colour (r, g, b). Reads TrackBar3 when called. A length or width below 1 stamps
// nothing.
void DrawPainting4CustomStroke(EffectContext& ctx, double x, double y, double length, double width,
                               double angleDeg, Bitmap& dst, int r, int g, int b);
// The same with one of the three built-in brushes, chosen by one Random(3) per call; the draw
// is made even when the stroke turns out too small to stamp.
void DrawPainting4Stroke(EffectContext& ctx, double x, double y, double length, double width,
                         double angleDeg, Bitmap& dst, int r, int g, int b);
// Fills dst, keeping its size, from src by nearest-neighbour sampling; both become 32-bit.
void ResizeNearest32(Bitmap& src, Bitmap& dst);

}  // namespace limnara
