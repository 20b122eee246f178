#pragma once
// What the main window's picture commands need of the drawing-parameters window's preview, of
// the add-text window and of the clock, in one place: the preview is reset the same way by
// opening, pasting, undoing, cropping and swapping.
#include <QString>
#include <array>

#include "gfx/bitmap.h"

namespace limnara {

// The effect name the drawing-parameters window shows (empty while that window does not exist).
QString ParamsEffectName();
// Slider positions in slot order (TrackBar1, TrackBar2, TrackBar5, TrackBar3, TrackBar4).
std::array<int, 5> ParamsSliderSlots();

// Preview at 100 %: PreviewZoom and the preview-zoom slider.
void ResetParamsPreviewZoom();
// The last mouse position of a preview drag, back to 0.
void ResetParamsPanning();
// The preview square at the middle of a picture of width x height (0 on a side of 200 or less).
void CentreParamsPreviewCrop(int width, int height);
// The top-left 200 x 200 of the source as the preview's picture until the next preview is ready.
void ShowSourceInParamsPreview(const Bitmap& source);
// Arms the preview timer (setting the interval it already has keeps the countdown going).
void ArmParamsPreview(int ms);
bool ParamsWindowVisible();

// The preview crop's centred offset along one side.
inline int CentredPreviewOffset(int side) { return side > 200 ? side / 2 - 100 : 0; }

// Processes pending messages, sleeping 1 ms between rounds, until ms milliseconds have passed.
void DelayProcessingMessages(int ms);

}  // namespace limnara
