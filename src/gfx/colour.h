#pragma once
// Colours as the windows hold them: $00BBGGRR, red in the lowest byte.
#include <cstdint>

namespace limnara {

using TColor = std::uint32_t;

constexpr TColor RGB(int r, int g, int b) {
  return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(TColor c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

// Hue, luminance and saturation each from 0 to 240, in double precision.
void ColorRGBToHLS(TColor rgb, int& hue, int& luminance, int& saturation);
TColor ColorHLSToRGB(int hue, int luminance, int saturation);

}  // namespace limnara
