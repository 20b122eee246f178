#pragma once
// Effect 19, "Vintage photo": darkened corners, a blur, the blemishes of an old paper, sepia
// toning mixed with the blurred picture, a blend towards grey and a brightness shift.
#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// Vignettes (outside the preview) and blurs src in place, then writes the toned picture into
// dst (src's size). Sets ctx.Form1.Running while it works and clears it at its end in every
// mode. Never stops early.
void VintagePhoto(EffectContext& ctx, Bitmap& src, Bitmap& dst);

// Darkens bmp in place towards its corners: each channel is multiplied by a mask of concentric
// ellipse outlines, white inside the ellipse inscribed in the picture and darker outwards.
void AddVignette(Bitmap& bmp);

}  // namespace limnara
