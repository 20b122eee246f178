#pragma once
// The last step of every full-size run: the result cut back to the source's size around its
// centre, the mat and the frame when "Add frame" is ticked, the text when "Add text" is, and
// the main window handed back to the idle state. Free of any window: the main window calls it
// with the frames window's settings and its own text stamp, the benchmark and the tests with
// plain settings.
#include <functional>

#include "drawing/runs/frames.h"
#include "effects/effect_context.h"

namespace limnara {

// Stamps the add-text window's line on the finished result (and records it for undo); empty
// when "Add text" is not ticked.
using TextStamp = std::function<void()>;
// Shown while the brushstroke frame paints (true) and taken away after (false): the busy
// display of the main window.
using BusyDisplay = std::function<void(bool)>;

void Finalize(EffectContext& ctx, const FrameSettings& frame, const TextStamp& stampText,
              const BusyDisplay& busy = {});

// The mat step alone: a picture of the source's size plus the margin, filled with the fill
// colour, holding the block of the source's size cut from the middle of `result`.
Bitmap CutToSourceWithMat(const Bitmap& result, int sourceWidth, int sourceHeight, int margin, TColor fill);
// The two edge lines over the picture's outer rows and columns, and for the lined frame the
// line in the mat.
void DrawMatLines(Bitmap& bmp, int margin, TColor fill, bool lined, TColor line);
// The inner shadow on the top and left edges of the whole picture, its corner softened.
void ApplyInnerShadow(Bitmap& bmp);
// The four brushstroke bands, top, bottom, left, right, each taken from the picture as the
// bands before it left it.
void PaintBrushstrokeFrame(EffectContext& ctx, Bitmap& bmp, int margin);

}  // namespace limnara
