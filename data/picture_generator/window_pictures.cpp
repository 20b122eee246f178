// The windows' own small pictures: the frames of the busy animation, the gloss that lies over
// the main window's toolbar in each look, and the effect list's arrow in each look. All are
// colour pictures with a straight alpha channel, so they sit on whatever ground the look paints.
#include <algorithm>
#include <cmath>

#include "effects/program_pictures.h"
#include "picture_generator.h"

namespace limnara::picturegen {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
  double r, g, b;
};

// Lays colour c with coverage a (0..1) over the pixel, straight alpha kept straight.
void Over(Bitmap& bmp, int x, int y, Rgb c, double a) {
  if (x < 0 || y < 0 || x >= bmp.Width() || y >= bmp.Height() || a <= 0.0) return;
  std::uint8_t* p = bmp.ScanLine(y) + 4 * x;
  const double below = p[3] / 255.0;
  const double out = a + below * (1.0 - a);
  if (out <= 0.0) return;
  const auto mix = [&](double top, std::uint8_t under) {
    return static_cast<std::uint8_t>(std::clamp((top * a + under * below * (1.0 - a)) / out, 0.0, 255.0) + 0.5);
  };
  p[0] = mix(c.b, p[0]);
  p[1] = mix(c.g, p[1]);
  p[2] = mix(c.r, p[2]);
  p[3] = static_cast<std::uint8_t>(std::clamp(out * 255.0, 0.0, 255.0) + 0.5);
}

Bitmap Clear(int w, int h) {
  Bitmap bmp(w, h, PixelFormat::pf32bit);
  for (int y = 0; y < h; ++y) std::fill_n(bmp.ScanLine(y), 4 * w, std::uint8_t{0});
  return bmp;
}

// A round dab of paint with a lit upper left and a soft rim, 4 x 4 samples per pixel.
void Dab(Bitmap& bmp, double cx, double cy, double r, Rgb colour, double strength) {
  const int x0 = static_cast<int>(std::floor(cx - r - 1)), x1 = static_cast<int>(std::ceil(cx + r + 1));
  const int y0 = static_cast<int>(std::floor(cy - r - 1)), y1 = static_cast<int>(std::ceil(cy + r + 1));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      int inside = 0;
      double light = 0.0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const double dx = (x + (sx + 0.5) / 4.0 - cx) / r, dy = (y + (sy + 0.5) / 4.0 - cy) / r;
          const double d2 = dx * dx + dy * dy;
          if (d2 > 1.0) continue;
          ++inside;
          // A dome lit from the upper left.
          const double z = std::sqrt(1.0 - d2);
          light += std::max(0.0, (-0.45 * dx - 0.55 * dy + 0.7 * z));
        }
      if (inside == 0) continue;
      const double shade = 0.55 + 0.6 * light / inside;
      const Rgb c{std::min(255.0, colour.r * shade), std::min(255.0, colour.g * shade), std::min(255.0, colour.b * shade)};
      Over(bmp, x, y, c, strength * inside / 16.0);
    }
}

}  // namespace

Bitmap DrawBusyFrames() {
  // Nine dabs of paint in a row, one colour each; a wave of fresh paint runs along them from
  // left to right and comes round again, one step of the wave per frame.
  constexpr int kWidth = 220, kHeight = 15, kDabs = 9;
  const int frames = pictures::kBusyFrameCount;
  const Rgb colours[kDabs] = {{196, 58, 44},  {222, 122, 40}, {232, 188, 58}, {120, 170, 72}, {52, 142, 120},
                              {50, 112, 186}, {92, 84, 170},  {150, 72, 150}, {186, 70, 96}};
  Bitmap bmp = Clear(kWidth, kHeight * frames);
  const double spacing = 22.0, first = kWidth / 2.0 - spacing * (kDabs - 1) / 2.0;
  for (int f = 0; f < frames; ++f) {
    const double phase = static_cast<double>(f) / frames;
    const int top = f * kHeight;
    // A faint pencil line the dabs sit on.
    for (int x = 6; x < kWidth - 6; ++x) Over(bmp, x, top + 7, {110, 110, 110}, 0.28 + 0.06 * std::sin(x * 0.9));
    for (int i = 0; i < kDabs; ++i) {
      // Distance of dab i behind the wave's crest, 0..1 around the row.
      double behind = phase - static_cast<double>(i) / kDabs;
      behind -= std::floor(behind);
      const double fresh = std::pow(0.5 + 0.5 * std::cos(2.0 * kPi * std::min(behind, 1.0 - behind)), 3.0);
      const double radius = 3.6 + 2.6 * fresh;
      Dab(bmp, first + i * spacing, top + 7.5, radius, colours[i], 0.45 + 0.55 * fresh);
    }
  }
  return bmp;
}

Bitmap DrawToolbarReflection(int style, bool right) {
  // A sheet of glass over the icons: light strongest at the top, fading out above the middle
  // with a gently curved lower edge. Charcoal catches neutral light, Slate a faint green, and
  // Obsidian a cold blue; the light look's gloss is the softest.
  const ProgramPictureInfo& info = right ? pictures::ToolbarReflections[2 * (style - 1) + 1]
                                         : pictures::ToolbarReflections[2 * (style - 1)];
  const Rgb tints[3] = {{255, 255, 255}, {226, 255, 236}, {200, 222, 255}};
  const double strength[3] = {0.20, 0.30, 0.24};
  const Rgb tint = tints[style - 1];
  Bitmap bmp = Clear(info.width, info.height);
  for (int y = 0; y < info.height; ++y)
    for (int x = 0; x < info.width; ++x) {
      const double u = (x + 0.5) / info.width;
      // The edge of the sheen bows down in the middle and rises to the ends.
      const double edge = info.height * (0.62 + 0.3 * std::sin(kPi * u));
      const double v = (y + 0.5) / edge;
      if (v >= 1.0) continue;
      const double fade = std::pow(1.0 - v, 1.6);
      // The sheen thins out towards the picture's ends so it leaves no seam.
      const double ends = std::min(1.0, std::min(u, 1.0 - u) * (right ? 8.0 : 24.0));
      // A brighter streak near the top, as glass shows it.
      const double streak = y == 1 ? 0.35 : (y == 2 ? 0.15 : 0.0);
      Over(bmp, x, y, tint, std::min(1.0, strength[style - 1] * fade * ends + streak * ends));
    }
  return bmp;
}

Bitmap DrawListArrow(int style) {
  // A small raised triangle pointing down, in the colours of the look's window.
  const Rgb faces[3] = {{196, 196, 196}, {70, 92, 80}, {150, 204, 255}};
  const Rgb rims[3] = {{120, 120, 120}, {30, 44, 36}, {70, 120, 180}};
  const ProgramPictureInfo& info = pictures::ListArrows[style - 1];
  Bitmap bmp = Clear(info.width, info.height);
  const double ax = 3.0, bx = 14.0, ty = 6.5, by = 13.5, mx = 8.5;
  for (int y = 0; y < info.height; ++y)
    for (int x = 0; x < info.width; ++x) {
      int inside = 0, rim = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const double px = x + (sx + 0.5) / 4.0, py = y + (sy + 0.5) / 4.0;
          if (py < ty || py > by) continue;
          const double half = (bx - ax) / 2.0 * (by - py) / (by - ty);
          const double d = half - std::abs(px - mx);
          if (d < 0.0) continue;
          ++inside;
          if (d < 1.0 || py < ty + 1.0) ++rim;
        }
      if (inside == 0) continue;
      const double r = static_cast<double>(rim) / inside;
      const Rgb face = faces[style - 1], edge = rims[style - 1];
      // Lighter towards the top, as if lit from above.
      const double lift = 1.0 + 0.18 * (by - y) / (by - ty);
      const Rgb c{std::min(255.0, (face.r * (1 - r) + edge.r * r) * lift),
                  std::min(255.0, (face.g * (1 - r) + edge.g * r) * lift),
                  std::min(255.0, (face.b * (1 - r) + edge.b * r) * lift)};
      Over(bmp, x, y, c, inside / 16.0);
    }
  return bmp;
}

}  // namespace limnara::picturegen
