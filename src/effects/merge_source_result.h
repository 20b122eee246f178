#pragma once
// Effect 13, "Merge source and result images": the source blended with the current result by
// opacity and by multiplication.
#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// Replaces res with the combination of src and res; does nothing at all unless both have the
// same size. Clears ctx.Form1.Running at its end.
void MergeSourceAndResult(EffectContext& ctx, const Bitmap& src, Bitmap& res);

}  // namespace limnara
