#pragma once
// Pencil sketch 5 (effect 24): a coloured pencil drawing in layers on white paper. Short
// diagonal hatching, denser and darker where the picture is dark; contour strokes along the
// edges; scanned pencil-shading tiles chosen by tone over the light parts; the source colours
// screened into the strokes; finer contours on top; and a finishing of its own.
#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// Dst takes Src's size and is redrawn from white; Src is only read. Reads TB1 (contour
// threshold), TB2 (contour darkness), TB3 (hatching and tile tone), TB4 (colour) at its start
// and TB5 (tile weight) for the tiles. The hatching continues the program's random sequence;
// the tiles then seed 1969, which the generator keeps. Applies "Soften edges" and the paper
// texture itself, with the strengths 128, 200 and 400 and the whole tile repeating. Outside
// the preview and the retouch brush it shows its work in the result pane every 200 rows and
// reports three passes; a cancel stops it after the current row, without the finishing.
void PencilSketch5(EffectContext& ctx, const Bitmap& src, Bitmap& dst);

// The tile layer: each pixel of Dst that is light enough takes the pencil-shading tile of
// Src's tone there (TB3 lightens it), weighted by 2 * TB5 of 255. Seeds the generator with
// 1969 and draws nothing from it.
void ApplyPencilTextures(EffectContext& ctx, const Bitmap& src, Bitmap& dst);

}  // namespace limnara
