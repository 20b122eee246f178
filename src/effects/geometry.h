#pragma once
// Geometry and resampling: crop, inversion, bilinear scaling, rotations.
#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// In place: the area |x2 - x1| x |y2 - y1| whose top left is (x1, y1), as a 24-bit picture.
// The part of that area outside the picture is left out.
void CropBitmap(Bitmap& bmp, int x1, int y1, int x2, int y2);
// Every colour channel c becomes 255 - c, in place.
void InvertColors(Bitmap& bmp);
// How the bilinear scalings blend: Fastest in pairs of 16-bit lanes where the processor has
// them (AVX2) and in the plain loop elsewhere, Plain in the plain loop everywhere. Both give the
// same bytes; Plain is there so that a test can compare the two on one machine.
enum class BilinearBlend { Fastest, Plain };
// Whether Fastest blends in lane pairs on this processor.
bool BilinearBlendInPairs();
// Fills dst, which keeps its size, with src scaled bilinearly (15-bit fixed point).
void ResampleBilinear(const Bitmap& src, Bitmap& dst, BilinearBlend blend = BilinearBlend::Fastest);
// Both 24-bit; equal sizes copy, otherwise dst keeps its size (16-bit fixed point).
void ResizeBilinear(const Bitmap& src, Bitmap& dst, BilinearBlend blend = BilinearBlend::Fastest);
void ResizeBilinear(Bitmap& src, Bitmap& dst);

// Positive angles turn the content clockwise on screen; uncovered pixels are white.
// Dst becomes src turned to its bounding box, 24-bit; progress in pass 1 of 3 for angles of 1
// and more, pass 3 of 3 otherwise, the preview line in preview mode, and a cancel stops it
// with the rows not yet reached left as they were.
void RotateToBoundingBox(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int angleDeg);
// Dst becomes the centre w x h of src turned to its bounding box, as cutting it out of what
// RotateToBoundingBox gives (left and top (box - size) div 2), with the same progress, preview
// line and cancel; rows a cancel leaves hold the centre of the old dst as the enlargement to
// the bounding box leaves it. False, having done nothing, when the centre does not lie inside.
bool RotateToBoundingBoxCentre(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int angleDeg, int w, int h);
// The same for brush pictures with alpha: dst is 32-bit, uncovered pixels white with alpha 0.
void RotateToBoundingBoxAlpha(const Bitmap& src, Bitmap& dst, int angleDeg);
// Dst becomes src turned a quarter: counter-clockwise for direction < 1, clockwise otherwise.
void RotateQuarterCopy(int direction, const Bitmap& src, Bitmap& dst);
// A quarter turn in place: clockwise for angle 90, counter-clockwise for any other angle.
void RotateQuarter(Bitmap& bmp, int angle);
// Dst becomes src turned about its centre at src's size, or at the bounding box for exactly
// 40 degrees; progress for +40 and -40 only. Failing to get the memory ends as a cancelled
// run with the memory message, never as an exception.
void RotateKeepingSize(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int angleDeg);
// RotateKeepingSize in two parts, for brushes turned away from the calling thread: the polls of
// the turn of a w x h picture (its progress, messages and cancel tests, in their order up to a
// cancel), and the turn's pixels alone, which touch no window.
void RotateKeepingSizePolls(EffectContext& ctx, int w, int h, int angleDeg);
void RotateKeepingSizeQuiet(const Bitmap& src, Bitmap& dst, int angleDeg);

}  // namespace limnara
