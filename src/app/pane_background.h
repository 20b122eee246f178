#pragma once
// What a pane paints behind its picture: a striped ground and a soft shadow below and right
// of the picture. Plain pixel work, so it can be checked without a window.
#include "gfx/bitmap.h"

namespace limnara {

// Fills bmp with the ground of the dark or the light look and draws its slanted stripes; the
// slant follows the main window's width.
void DrawPaneBackground(Bitmap& bmp, int formWidth, bool dark);

// Depth in pixels of the shadow of a picture displayed this high.
int ShadowDepth(int displayedHeight);

// Darkens the rows below and the columns right of the picture at (left, top) displayed
// width x height, then softens both bands; the source pane's shadow starts a little further
// in. Parts outside bmp are left out.
void DrawPictureShadow(Bitmap& bmp, int left, int top, int width, int height, bool sourcePane);

}  // namespace limnara
