#pragma once
// Effect 12, "Vivify photo": more contrast, edges darkened by their strength and by the
// darkness of the colour under them, flat areas lightened or darkened, then more (or less)
// colour.
#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// Raises the contrast of src in place, then writes the picture into dst (src's size). In a
// full run it also shows the result in the main window's result pane. Clears
// ctx.Form1.Running at its end in every mode.
void Vivify(EffectContext& ctx, Bitmap& src, Bitmap& dst);

}  // namespace limnara
