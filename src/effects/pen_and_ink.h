#pragma once
// Pen & Ink sketch 1 (effect 3): the picture drawn with nine scanned cross-hatching tiles, from
// dense dark hatching to a few light lines, picked per pixel by tone after the edges have
// been darkened.
#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// The full-size drawing: neighbouring tiles blended for smooth tone steps, optional local
// contrast first (TB5) and a tint from the source colours (TB4). Changes Src in place (the
// local contrast), so callers pass a copy. Dst takes Src's size. Applies "Soften edges" and
// the paper texture itself. Seeds the generator with 1969 and draws nothing from it.
void PenAndInkSketch(EffectContext& ctx, Bitmap& src, Bitmap& dst);

// The lighter rendering of the live preview and the retouch brush: one tile per tone step and
// edges as grey lines. Blurs, brightens and saturates Src in place first. Applies "Soften
// edges" and the paper texture itself. Seeds the generator with 1969 and draws nothing.
void PenAndInkPreview(EffectContext& ctx, Bitmap& src, Bitmap& dst);

}  // namespace limnara
