// The program's icon: a painter's palette with three dabs of paint and a pencil laid across it,
// the picture of the splash window. It is described once in a square of 124 units and sampled
// at every size, so the small icons are the same drawing and not blurred copies of the large
// one; the strokes that would vanish at 16 pixels are kept at least one pixel wide.
#include <algorithm>
#include <cmath>

#include "picture_generator.h"

namespace limnara::picturegen {
namespace {

constexpr double kUnits = 124.0;

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;  // straight colour 0..255, coverage 0..1
};

// Paints colour c with coverage a over what lies below.
void Over(Rgba& below, double r, double g, double b, double a) {
  if (a <= 0.0) return;
  const double out = a + below.a * (1.0 - a);
  below.r = (r * a + below.r * below.a * (1.0 - a)) / out;
  below.g = (g * a + below.g * below.a * (1.0 - a)) / out;
  below.b = (b * a + below.b * below.a * (1.0 - a)) / out;
  below.a = out;
}

double EllipseValue(double x, double y, double cx, double cy, double rx, double ry) {
  const double dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy;
}

double SegmentDistance(double x, double y, double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
}

// The colour at one point of the drawing, in units; unit is the size of one pixel there.
Rgba Sample(double x, double y, double unit) {
  Rgba c;
  const double rim = std::max(2.0, 1.2 * unit);
  // The palette, a wooden oval with a thumb hole and a darker rim.
  const double palette = EllipseValue(x, y, 62, 62, 52, 40);
  const bool hole = EllipseValue(x, y, 80, 72, 10, 8) <= 1.0;
  if (palette <= 1.0 && !hole) {
    // Grain along the oval: faint rings of lighter and darker wood.
    const double grain = 0.06 * std::sin(palette * 19.0 + x * 0.08);
    const double lit = 1.0 + grain - 0.18 * (y - 22) / 80.0;
    Over(c, 196 * lit, 160 * lit, 112 * lit, 1.0);
    // About the distance in units to the outer edge or to the hole.
    const double edge =
        std::min((1.0 - std::sqrt(palette)) * 40.0, (std::sqrt(EllipseValue(x, y, 80, 72, 10, 8)) - 1.0) * 8.0);
    if (edge < rim) Over(c, 120, 90, 56, 1.0);
  }
  // Three dabs of paint, each a lit dome.
  const struct {
    double x, y, r, g, b;
  } dabs[] = {{36, 46, 200, 50, 40}, {60, 36, 40, 110, 190}, {86, 44, 230, 190, 40}};
  for (const auto& d : dabs) {
    const double v = EllipseValue(x, y, d.x, d.y, 9.5, 8.5);
    if (v > 1.0) continue;
    const double dx = (x - d.x) / 9.5, dy = (y - d.y) / 8.5;
    const double light = std::max(0.0, -0.45 * dx - 0.55 * dy + 0.7 * std::sqrt(1.0 - v));
    const double shade = 0.6 + 0.55 * light;
    Over(c, std::min(255.0, d.r * shade), std::min(255.0, d.g * shade), std::min(255.0, d.b * shade), 1.0);
  }
  // The pencil from the lower left to the upper right: a dark casing round a yellow body, and
  // a sharpened point of bare wood with its lead.
  const double x0 = 22, y0 = 106, x1 = 100, y1 = 16;
  const double along = ((x - x0) * (x1 - x0) + (y - y0) * (y1 - y0)) / ((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
  const double d = SegmentDistance(x, y, x0, y0, x1, y1);
  const double half = std::max(4.5, 1.6 * unit);
  if (along <= 0.82 && d <= half) {
    if (d > half - std::max(1.5, 0.9 * unit)) Over(c, 60, 60, 60, 1.0);
    else Over(c, 232, 196, 92, 1.0);
  } else if (along > 0.82 && along <= 1.0 && d <= half * (1.0 - along) / 0.18) {
    if (along > 0.94) Over(c, 50, 50, 55, 1.0);
    else Over(c, 222, 190, 150, 1.0);
  }
  return c;
}

}  // namespace

Bitmap DrawProgramIcon(int size) {
  Bitmap bmp(size, size, PixelFormat::pf32bit);
  const double unit = kUnits / size;
  const int samples = size <= 64 ? 8 : 4;
  for (int y = 0; y < size; ++y) {
    std::uint8_t* row = bmp.ScanLine(y);
    for (int x = 0; x < size; ++x) {
      // Averaged with the coverage as weight, so the rim keeps its colour where it thins out.
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < samples; ++sy)
        for (int sx = 0; sx < samples; ++sx) {
          const Rgba c = Sample((x + (sx + 0.5) / samples) * unit, (y + (sy + 0.5) / samples) * unit, unit);
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      std::uint8_t* p = row + 4 * x;
      const auto level = [](double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0) + 0.5); };
      p[0] = a > 0 ? level(b / a) : 0;
      p[1] = a > 0 ? level(g / a) : 0;
      p[2] = a > 0 ? level(r / a) : 0;
      p[3] = level(255.0 * a / (samples * samples));
    }
  }
  return bmp;
}

}  // namespace limnara::picturegen
