#pragma once
// The small neighbourhood filters the effects begin or end with.
#include "gfx/bitmap.h"

namespace limnara {

// 3 x 3 sharpen; the outermost rows and columns keep their values.
void Sharpen(Bitmap& bmp);
// Each pixel blended with its 3 x 3 mean; edges use 3-tap means, corners are kept.
void Soften(Bitmap& bmp);
// 3 x 3 mean inside; the outermost ring is kept.
void BoxBlur(Bitmap& bmp);
// Contrast-weighted 5 x 5 sharpen; src and dst may be the same picture (then in place).
void SharpenAdaptive(const Bitmap& src, Bitmap& dst, int strength);

}  // namespace limnara
