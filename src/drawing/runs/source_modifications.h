#pragma once
// The chain of the source-modifications window: simplification by a median, brightness,
// contrast, saturation, then blur or sharpening, always in that order. The window runs it on
// its 150 x 150 preview and, for "Apply changes", on the whole source.
#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// The five sliders' positions: brightness, contrast and saturation -100..100, blur (negative)
// or sharpen (positive) -5..5, median 0..9.
struct SourceModifications {
  int Brightness = 0;
  int Contrast = 0;
  int Saturation = 0;
  int BlurSharpen = 0;
  int Median = 0;
};

// Runs the chain on target in place. The median step reads target and replaces it with the
// filtered picture; when a cancel request stops that filter, nothing else runs and target is
// left exactly as it was, so a stopped apply never leaves half a source behind. Returns false
// in that case. Brightness, contrast and saturation run also at 0.
bool ModifyPicture(EffectContext& ctx, Bitmap& target, const SourceModifications& m);

// The left (or top) of a preview area of `side` pixels dragged to `wanted` along a source side
// of `sourceSide` pixels: within the source, 0 on a source smaller than the area.
int ClampPreviewCrop(int wanted, int sourceSide, int side);
// The source area at (x, y) into a side x side preview, white where it reaches past the
// source, then the preview's frame.
void CopyPreviewArea(const Bitmap& source, int x, int y, int side, Bitmap& preview);
// Two one-pixel black squares along the preview's edge.
void DrawPreviewFrame(Bitmap& preview);

}  // namespace limnara
