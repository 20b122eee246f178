#pragma once
// Emergence and Emergence 2: the picture emerges on black from thousands of flat polygons or
// shaded triangles, each kept only where it brings the canvas closer to the source.
#include <array>

#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// Effect 22. Src is changed in place (contrast and brightness), so callers pass a copy; Dst
// must have Src's size (a Dst of another size is first given it) and is drawn on black.
void RandomPolygons(EffectContext& ctx, Bitmap& src, Bitmap& dst);
// Effect 25, the same scheme with Gouraud-shaded triangles.
void ShadedTriangles(EffectContext& ctx, Bitmap& src, Bitmap& dst);

struct TShadedVertex {
  int X = 0;
  int Y = 0;
  float R = 0, G = 0, B = 0;
};
using TShadedTriangle = std::array<TShadedVertex, 3>;

constexpr const char* kTriangleShadingError = "Error in triangle shading procedure";

// Fills the triangle on a 24-bit bmp, clipped to it: rows from the top corner down to the
// row above the bottom corner, each span from its rounded left edge to one column before its
// rounded right edge. Returns false when a value grew beyond what a pixel position or colour
// can be made of (the rows filled before stay).
bool ShadeTriangle(Bitmap& bmp, TShadedTriangle triangle);
// The same inside a run: a failure is reported with kTriangleShadingError the first time,
// messageShown keeping that for the rest of the run.
void ShadeTriangle(EffectContext& ctx, Bitmap& bmp, const TShadedTriangle& triangle, bool& messageShown);

}  // namespace limnara
