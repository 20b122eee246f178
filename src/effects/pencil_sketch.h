#pragma once
// Pencil sketch 1 (effect 0): flat areas shaded with samples of the scanned pencil texture,
// laid along the rows of the picture it is given, and edges drawn as darker lines, coloured in
// proportion to the colour-intensity slider. Its callers turn the picture before and after,
// so that the rows become slanted strokes.
#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// Dst takes Src's size and is rewritten; Src is only read. Seeds the random generator with
// 1969, so equal inputs give equal pictures. "Soften edges" picks between lightening some
// shaded strokes (off) and smoothing near-white specks (on); the paper texture is applied
// here, with the whole tile repeating. Reports progress as pass 2 of 3 while a run is going
// and stops at the next row on a cancel request; it never ends the progress display.
void DrawPencilSketch(EffectContext& ctx, const Bitmap& src, Bitmap& dst);

}  // namespace limnara
