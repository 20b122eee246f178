/*
 * Converts packed colours to whole-number hue, luminance and saturation and back, without shared
 * state. Going back, two bounds are built from luminance and saturation, and each channel is read
 * off the hue circle a third of a turn apart. Both directions round to integers, so a round trip
 * need not return the same colour.
 */
#include "gfx/colour.h"

#include <algorithm>

#include "gfx/numeric.h"

namespace limnara {

void ColorRGBToHLS(TColor rgb, int& hue, int& luminance, int& saturation) {
  const int r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
  const int mx = std::max({r, g, b});
  const int mn = std::min({r, g, b});
  luminance = Trunc(((mx + mn) * 240.0 + 255.0) / 510.0);
  // Grey has no hue, and leaving here keeps the divisions by d and sum below from meeting zero.
  if (mx == mn) {
    saturation = 0;
    hue = 160;
    return;
  }
  const double d = mx - mn;
  const double sum = mx + mn;
  if (luminance <= 120)
    saturation = Trunc((d * 240.0 + sum / 2.0) / sum);
  else
    saturation = Trunc((d * 240.0 + (510.0 - sum) / 2.0) / (510.0 - sum));
  const int cr = Trunc(((mx - r) * 40.0 + d / 2.0) / d);
  const int cg = Trunc(((mx - g) * 40.0 + d / 2.0) / d);
  const int cb = Trunc(((mx - b) * 40.0 + d / 2.0) / d);
  double h;
  if (r == mx)
    h = cb - cg;
  else if (g == mx)
    h = 80 + cr - cb;
  else
    h = 160 + cg - cr;
  // Magenta (255, 0, 255) gives cb - cg = -40, which wraps to 200.
  if (h < 0) h += 240;
  if (h > 240) h -= 240;
  hue = Round(h);
}

namespace {

double HueToChannel(double m1, double m2, double h) {
  if (h < 0) h += 240;
  if (h > 240) h -= 240;
  if (h < 40) return m1 + ((m2 - m1) * h + 20.0) / 40.0;
  if (h < 120) return m2;
  if (h < 160) return m1 + ((m2 - m1) * (160.0 - h) + 20.0) / 40.0;
  return m1;
}

int ScaleChannel(double v) {
  const int rounded = Round(v);
  // A full 240 gives 255.5, which Round takes to 256, hence the cap.
  return std::min(255, Round((rounded * 255.0 + 120.0) / 240.0));
}

}  // namespace

TColor ColorHLSToRGB(int hue, int luminance, int saturation) {
  if (saturation == 0) {
    const int v = std::min(255, Round(luminance * 255.0 / 240.0));
    return RGB(v, v, v);
  }
  const double l = luminance, s = saturation;
  // Pure red (0, 120, 240) gives m2 = 240.5 and m1 = -0.5, ending as 255, 0, 0.
  const double m2 = luminance <= 120 ? (l * (s + 240.0) + 120.0) / 240.0 : l + s - (l * s + 120.0) / 240.0;
  const double m1 = 2.0 * l - m2;
  const int r = ScaleChannel(HueToChannel(m1, m2, hue + 80.0));
  const int g = ScaleChannel(HueToChannel(m1, m2, hue));
  const int b = ScaleChannel(HueToChannel(m1, m2, hue - 80.0));
  return RGB(r, g, b);
}

}  // namespace limnara
