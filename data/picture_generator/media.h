#pragma once
// How the drawing media land on paper: graphite and pastel catch on the paper's tooth, ink and
// paint cover what they touch.
#include <cstdint>

#include "raster.h"

namespace limnara::picturegen {

// Height of the paper surface, 0 (valley) to 1 (peak), seamless over w x h: fine lumps of a
// few pixels with single-pixel fibres of grit on top.
Plane PaperTooth(int w, int h, std::uint32_t seed);

// The share of a pixel a soft medium covers: light pressure marks only the peaks of the
// tooth, full pressure fills the valleys too.
inline float ToothDeposit(float coverage, float pressure, float tooth) {
  const float threshold = 1.0f - pressure;
  return coverage * pressure * SmoothStep(threshold - 0.35f, threshold + 0.35f, tooth);
}

// Layers of a transparent medium: each adds its darkness over what is already there.
inline float Layer(float darkness, float add) { return 1.0f - (1.0f - darkness) * (1.0f - Clamp01(add)); }

}  // namespace limnara::picturegen
