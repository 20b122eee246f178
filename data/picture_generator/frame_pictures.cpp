// Empty picture frames around a white opening: mouldings of lacquer, wood, gilt, silver and
// copper, a painted board and a brushed black edge. A moulding is a cross-section (height and
// material from the outer edge in to the opening) run along the four sides and mitred at the
// corners; ornaments add relief along it, and the relief is lit from the upper left.
#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/program_pictures.h"
#include "picture_generator.h"
#include "raster.h"

namespace limnara::picturegen {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kNoisePeriod = 1 << 20;  // far beyond any picture: the noise never repeats here

double Noise(double u, double v, std::uint32_t seed) { return GradientNoise(u, v, kNoisePeriod, kNoisePeriod, seed); }

double Fbm(double u, double v, int octaves, std::uint32_t seed) {
  double sum = 0.0, amplitude = 1.0, norm = 0.0;
  for (int o = 0; o < octaves; ++o) {
    sum += amplitude * Noise(u, v, seed + 977u * static_cast<std::uint32_t>(o));
    norm += amplitude;
    amplitude *= 0.5;
    u *= 2.0;
    v *= 2.0;
  }
  return sum / norm;
}

double Smooth(double e0, double e1, double x) {
  const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

// A rounded bead over [t0, t1]: 0 at the ends, 1 in the middle, a half circle in between.
double Bead(double t, double t0, double t1) {
  if (t <= t0 || t >= t1) return 0.0;
  const double s = 2.0 * (t - t0) / (t1 - t0) - 1.0;
  return std::sqrt(1.0 - s * s);
}

// A hollow over [t0, t1]: 0 at the ends, -1 in the middle.
double Cove(double t, double t0, double t1) { return -Bead(t, t0, t1); }

double Lerp(double a, double b, double t) { return a + (b - a) * t; }

struct Colour {
  double r = 0, g = 0, b = 0;
};

Colour Mix(const Colour& a, const Colour& b, double t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t)};
}

Colour Scale(const Colour& a, double s) { return {a.r * s, a.g * s, a.b * s}; }

// Where a pixel of the moulding lies.
struct MouldingPoint {
  int side = 0;         // 0 top, 1 right, 2 bottom, 3 left
  double across = 0.0;  // pixels in from the outer edge
  double t = 0.0;       // across over the side's width: 0 at the outer edge, 1 at the opening
  double along = 0.0;   // pixels along the side, from its middle
  double length = 0.0;  // the side's length
  double width = 0.0;   // the side's border width
  double seam = 0.0;    // pixels to the mitre joint
  int x = 0, y = 0;
};

// What the moulding is at that point.
struct Surface {
  double height = 0.0;  // pixels
  Colour albedo;        // 0..1
  double gloss = 0.0;   // strength of the highlight
  double shininess = 20.0;
  double metal = 0.0;   // 1: the highlight takes the surface's colour
  double occlusion = 0.6;  // how much recesses darken
};

struct Borders {
  int left, top, right, bottom;
};

struct FrameAt {
  bool opening = true;
  MouldingPoint point;
};

// Which side a pixel belongs to: the one whose outer edge is nearest relative to that side's
// width, so the joints run from the outer corners to the corners of the opening.
FrameAt Locate(int x, int y, int w, int h, const Borders& b) {
  const double d[4] = {y + 0.5, w - x - 0.5, h - y - 0.5, x + 0.5};
  const double bw[4] = {static_cast<double>(b.top), static_cast<double>(b.right), static_cast<double>(b.bottom),
                        static_cast<double>(b.left)};
  double u[4];
  int best = 0;
  for (int s = 0; s < 4; ++s) {
    u[s] = d[s] / bw[s];
    if (u[s] < u[best]) best = s;
  }
  FrameAt at;
  if (u[best] >= 1.0) return at;
  at.opening = false;
  MouldingPoint& p = at.point;
  p.side = best;
  p.across = d[best];
  p.t = u[best];
  p.width = bw[best];
  const bool horizontal = best == 0 || best == 2;
  p.length = horizontal ? w : h;
  p.along = horizontal ? x + 0.5 - w / 2.0 : y + 0.5 - h / 2.0;
  // The joint is with the neighbouring side nearer to this pixel.
  const int n1 = (best + 1) % 4, n2 = (best + 3) % 4;
  const int other = u[n1] < u[n2] ? n1 : n2;
  p.seam = (u[other] - u[best]) * std::min(bw[best], bw[other]) * 0.7071;
  p.x = x;
  p.y = y;
  return at;
}

// Light from the upper left, a little above the picture's plane.
struct Light {
  double x = -0.55, y = -0.62, z = 0.56;
  Light() {
    const double n = std::sqrt(x * x + y * y + z * z);
    x /= n;
    y /= n;
    z /= n;
  }
};

template <class Sampler>
Bitmap RenderMoulding(int w, int h, const Borders& borders, Sampler&& sample) {
  Plane height(w, h, 0.0f);
  std::vector<Surface> surfaces(static_cast<std::size_t>(w) * h);
  std::vector<std::uint8_t> inside(static_cast<std::size_t>(w) * h, 1);
  std::vector<float> innerBand(static_cast<std::size_t>(w) * h, 0.0f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const FrameAt at = Locate(x, y, w, h, borders);
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      if (at.opening) continue;
      inside[i] = 0;
      surfaces[i] = sample(at.point);
      height.v[i] = static_cast<float>(surfaces[i].height);
      innerBand[i] = static_cast<float>(at.point.t);
    }
  // The opening lies below the moulding: its height is that of the backing.
  Plane ambient = height;
  Blur(ambient, 5, false);
  const Light light;
  const double hx = light.x, hy = light.y, hz = light.z + 1.0;
  const double hn = std::sqrt(hx * hx + hy * hy + hz * hz);
  Bitmap bmp(w, h, PixelFormat::pf24bit);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = bmp.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      std::uint8_t* px = row + 3 * x;
      if (inside[i]) {
        px[0] = px[1] = px[2] = 255;
        continue;
      }
      const Surface& s = surfaces[i];
      const double gx = 0.5 * (height.Clamped(x + 1, y) - height.Clamped(x - 1, y));
      const double gy = 0.5 * (height.Clamped(x, y + 1) - height.Clamped(x, y - 1));
      const double nl = std::sqrt(gx * gx + gy * gy + 1.0);
      const double nx = -gx / nl, ny = -gy / nl, nz = 1.0 / nl;
      const double diffuse = std::max(0.0, nx * light.x + ny * light.y + nz * light.z);
      const double shade = 0.22 + 0.78 * diffuse / light.z;
      const double specDot = std::max(0.0, (nx * hx + ny * hy + nz * hz) / hn);
      const double highlight = s.gloss * std::pow(specDot, s.shininess);
      const double recess = std::max(0.0, static_cast<double>(ambient.v[i] - height.v[i]));
      const double occ = 1.0 / (1.0 + s.occlusion * recess * 0.35);
      // A metal reflects in its own colour; lacquer and wax in white.
      const Colour hl = Mix(Colour{1.0, 1.0, 1.0}, s.albedo, s.metal);
      double c[3] = {s.albedo.r * shade * occ + highlight * hl.r, s.albedo.g * shade * occ + highlight * hl.g,
                     s.albedo.b * shade * occ + highlight * hl.b};
      int v[3];
      for (int k = 0; k < 3; ++k) v[k] = std::clamp(static_cast<int>(std::lround(255.0 * c[k])), 0, 255);
      // The inner edge must read as frame to whoever looks for the opening.
      if (innerBand[i] > 0.8f && v[2] > 200) {
        const double k = 200.0 / v[2];
        for (int& channel : v) channel = static_cast<int>(channel * k);
      }
      px[0] = static_cast<std::uint8_t>(v[2]);
      px[1] = static_cast<std::uint8_t>(v[1]);
      px[2] = static_cast<std::uint8_t>(v[0]);
    }
  }
  return bmp;
}

// --- materials ---

// Grain running along the side: nearly straight late-wood lines whose spacing drifts, fine
// pores drawn out along the length, and broad streaks of lighter and darker wood. Each side is
// its own piece of wood, so the joints show.
double WoodGrain(const MouldingPoint& p, std::uint32_t seed, double ringScale = 1.0) {
  const std::uint32_t s = seed + 131u * static_cast<std::uint32_t>(p.side);
  const double drift = 2.2 * Fbm(p.along * 0.0011, p.across * 0.003, 2, s);
  const double spacing = 1.0 + 0.35 * Fbm(p.across * 0.01, p.along * 0.0005, 2, s + 5u);
  const double phase = p.across * 0.42 * ringScale * spacing + drift + 0.5 * Noise(p.along * 0.006, p.across * 0.05, s + 7u);
  double line = 0.5 + 0.5 * std::sin(phase);
  line = std::pow(line, 5.0);
  const double pores = Smooth(0.25, 0.75, Noise(p.along * 0.035, p.across * 1.4, s + 11u));
  const double streak = Fbm(p.along * 0.0009, p.across * 0.045, 3, s + 19u);
  return std::clamp(0.42 + 0.34 * line + 0.12 * pores + 0.32 * streak, 0.0, 1.0);
}

Colour WoodColour(const MouldingPoint& p, const Colour& light, const Colour& dark, std::uint32_t seed,
                  double ringScale = 1.0) {
  return Mix(light, dark, WoodGrain(p, seed, ringScale));
}

// Gilding: warm gold, a little uneven, the red bole showing where the leaf wore through.
Colour Gilt(const MouldingPoint& p, std::uint32_t seed) {
  const double n = Fbm(p.along * 0.01, p.across * 0.03, 3, seed);
  const Colour gold{0.78, 0.6, 0.3};
  const Colour pale{0.88, 0.75, 0.47};
  Colour c = Mix(gold, pale, std::clamp(0.5 + 0.6 * n, 0.0, 1.0));
  const double wear = Smooth(0.55, 0.8, Fbm(p.along * 0.03, p.across * 0.08, 2, seed + 3u));
  return Mix(c, Colour{0.55, 0.24, 0.13}, 0.45 * wear);
}

Colour Silver(const MouldingPoint& p, std::uint32_t seed) {
  const double n = Fbm(p.along * 0.012, p.across * 0.04, 3, seed);
  return Mix(Colour{0.70, 0.71, 0.73}, Colour{0.86, 0.87, 0.89}, std::clamp(0.5 + 0.6 * n, 0.0, 1.0));
}

Surface Make(double height, const Colour& albedo, double gloss, double shininess, double metal, double occlusion) {
  Surface s;
  s.height = height;
  s.albedo = albedo;
  s.gloss = gloss;
  s.shininess = shininess;
  s.metal = metal;
  s.occlusion = occlusion;
  return s;
}

// A darker hairline where two pieces meet at the mitre.
double JointShade(const MouldingPoint& p) { return 1.0 - 0.5 * (1.0 - Smooth(0.0, 1.2, p.seam)); }

// --- ornaments, all in pixels ---

// Beads along the side, period apart, radius r, centred at across = centre.
double Beads(const MouldingPoint& p, double centre, double period, double r) {
  const double u = p.along - period * std::round(p.along / period);
  const double v = p.across - centre;
  const double q = r * r - u * u - v * v;
  return q > 0.0 ? std::sqrt(q) : 0.0;
}

// Leaves pointing inward: each period one leaf with a vein and two lobes.
double Leaves(const MouldingPoint& p, double from, double to, double period, double depth) {
  if (p.across <= from || p.across >= to) return 0.0;
  const double u = (p.along - period * std::round(p.along / period)) / (0.5 * period);  // -1..1
  const double v = 2.0 * (p.across - from) / (to - from) - 1.0;                           // -1..1
  // Broad at the base, narrowing to a tip, with three soft lobes along each edge.
  const double halfWidth = 1.05 * (1.0 - 0.55 * (v + 1.0) * 0.5) * (0.9 + 0.1 * std::cos((v + 1.0) * 3.0 * kPi));
  const double e = 1.0 - (u / halfWidth) * (u / halfWidth) - v * v;
  if (e <= 0.0) return 0.0;
  // The leaf curls over: highest towards its tip, a shallow vein down the middle.
  const double curl = 0.75 + 0.25 * (v + 1.0) * 0.5;
  const double vein = 0.18 * std::exp(-(u * u) / 0.006);
  return depth * std::sqrt(e) * curl * (1.0 - vein);
}

// A twisted rope: diagonal ridges across a rounded bead.
double Rope(const MouldingPoint& p, double from, double to, double period, double depth) {
  const double b = Bead(p.across, from, to);
  if (b <= 0.0) return 0.0;
  const double phase = (p.along + (p.across - from) * 0.9) / period;
  return depth * b * (0.6 + 0.4 * std::cos(2.0 * kPi * phase));
}

// Eggs and darts: ellipsoids with thin ridges between them.
double EggAndDart(const MouldingPoint& p, double from, double to, double period, double depth) {
  if (p.across <= from || p.across >= to) return 0.0;
  const double u = (p.along - period * std::round(p.along / period)) / (0.5 * period);
  const double v = 2.0 * (p.across - from) / (to - from) - 1.0;
  const double egg = 1.0 - (u / 0.7) * (u / 0.7) - v * v;
  if (egg > 0.0) return depth * std::sqrt(egg);
  const double dart = std::max(0.0, 1.0 - std::abs(std::abs(u) - 1.0) / 0.08) * std::max(0.0, 1.0 - std::abs(v));
  return depth * 0.6 * dart;
}

// A scalloped shell on each corner, centred on the mitre at `across` pixels in.
double CornerShells(const MouldingPoint& p, int w, int h, const Borders& b, double across, double radius,
                    double depth) {
  double best = 0.0;
  const double cx[4] = {across * b.left / b.top, w - across * b.right / b.top, w - across * b.right / b.top,
                        across * b.left / b.top};
  const double cy[4] = {across, across, h - across * b.bottom / b.top, h - across * b.bottom / b.top};
  const double dirX[4] = {1, -1, -1, 1}, dirY[4] = {1, 1, -1, -1};
  for (int k = 0; k < 4; ++k) {
    const double dx = (p.x + 0.5 - cx[k]) * dirX[k], dy = (p.y + 0.5 - cy[k]) * dirY[k];
    const double r = std::sqrt(dx * dx + dy * dy) / radius;
    if (r >= 1.0) continue;
    // The fan opens towards the opening; ribs radiate from the hinge at the outer corner.
    const double theta = std::atan2(dy + 0.6 * radius, dx + 0.6 * radius);
    const double ribs = 0.75 + 0.25 * std::cos(theta * 26.0);
    const double scallop = std::sqrt(1.0 - r * r);
    best = std::max(best, depth * scallop * ribs);
  }
  return best;
}

// A running vine (rinceau): a rounded stem waving along the band, a curled leaf off every crest
// and a small boss where it springs.
double Vine(const MouldingPoint& p, double from, double to, double period, double depth) {
  if (p.across <= from || p.across >= to) return 0.0;
  const double mid = 0.5 * (from + to), half = 0.5 * (to - from);
  const double phase = 2.0 * kPi * p.along / period;
  const double centre = mid + 0.55 * half * std::sin(phase);
  const double slope = 0.55 * half * std::cos(phase) * 2.0 * kPi / period;
  const double dist = std::abs(p.across - centre) / std::sqrt(1.0 + slope * slope);
  const double stem = 0.14 * half;
  double h = dist < stem ? 0.7 * depth * std::sqrt(1.0 - (dist / stem) * (dist / stem)) : 0.0;
  // Crests at a quarter and three quarters of each period; the leaf hangs to the other side.
  const double k = std::floor(p.along / period);
  for (int j = -1; j <= 2; ++j) {
    const double crest = period * (k + 0.25 + 0.5 * j);
    const double side = (j % 2 == 0) ? -1.0 : 1.0;  // below a high crest, above a low one
    const double lu = p.along - (crest + 0.16 * period), lv = p.across - (mid + side * 0.05 * half);
    const double angle = side * 0.55;
    const double ru = lu * std::cos(angle) + lv * std::sin(angle), rv = -lu * std::sin(angle) + lv * std::cos(angle);
    const double a = 0.3 * period, b = 0.36 * half;
    const double e = 1.0 - (ru / a) * (ru / a) - (rv / b) * (rv / b);
    if (e > 0.0) {
      const double lobes = 0.85 + 0.15 * std::cos(ru / a * 3.0 * kPi);
      const double vein = 0.2 * std::exp(-(rv * rv) / (0.01 * b * b));
      h = std::max(h, depth * std::sqrt(e) * lobes * (1.0 - vein) * (0.7 + 0.3 * (ru / a + 1.0) * 0.5));
    }
    const double bu = p.along - crest, bv = p.across - (mid + side * -0.55 * half);
    const double boss = 1.0 - (bu * bu + bv * bv) / (0.02 * period * period);
    if (boss > 0.0) h = std::max(h, 0.8 * depth * std::sqrt(boss));
  }
  return h;
}

// --- the frames ---

// 1: plain black, satin lacquer, a rounded outer edge, flat face and a small inner step.
Bitmap PlainBlack() {
  const int w = 1500, h = 1125;
  const Borders b{150, 150, 150, 150};
  return RenderMoulding(w, h, b, [&](const MouldingPoint& p) {
    const double t = p.t, B = p.width;
    const double height = B * (0.16 * Bead(t, -0.12, 0.2) + 0.1 * Smooth(0.0, 0.12, t) * (1.0 - Smooth(0.74, 0.76, t)) +
                               0.05 * Bead(t, 0.76, 0.9) + 0.02 * (1.0 - Smooth(0.9, 1.0, t)));
    const double grain = 0.02 * WoodGrain(p, 11u);
    const Colour black{0.055 + grain, 0.055 + grain, 0.062 + grain};
    return Make(height, Scale(black, JointShade(p)), 0.35, 30.0, 0.0, 0.5);
  });
}

// 2: ornate silver: rope outer bead, a band of leaves, a bead chain and a plain lip.
Bitmap OrnateSilver() {
  const int w = 1500, h = 1125;
  const Borders b{190, 190, 190, 190};
  return RenderMoulding(w, h, b, [&](const MouldingPoint& p) {
    const double t = p.t, B = p.width, a = p.across;
    double height = B * (0.06 + 0.1 * Smooth(0.0, 0.05, t) + 0.08 * Cove(t, 0.22, 0.36) + 0.04 * Bead(t, 0.84, 0.93) -
                         0.07 * Smooth(0.93, 1.0, t));
    height += Rope(p, 0.02 * B, 0.22 * B, 26.0, 0.09 * B);
    height += Leaves(p, 0.36 * B, 0.72 * B, 58.0, 0.11 * B);
    height += 0.6 * Beads(p, 0.78 * B, 15.0, 7.0);
    (void)a;
    return Make(height, Scale(Silver(p, 21u), JointShade(p)), 0.85, 26.0, 1.0, 1.4);
  });
}

// 3: red lacquer with a gold inner edge and a gold line on the outer bead.
Bitmap RedWithGold() {
  const int w = 1500, h = 1125;
  const Borders b{165, 165, 165, 165};
  return RenderMoulding(w, h, b, [&](const MouldingPoint& p) {
    const double t = p.t, B = p.width;
    const double height =
        B * (0.12 * Bead(t, -0.05, 0.14) + 0.1 + 0.05 * Bead(t, 0.14, 0.8) + 0.06 * Bead(t, 0.8, 0.92) -
             0.1 * Smooth(0.92, 1.0, t));
    const bool gold = t > 0.8 || (t > 0.035 && t < 0.065);
    if (gold) return Make(height, Scale(Gilt(p, 31u), JointShade(p)), 0.8, 18.0, 1.0, 1.0);
    const double n = 0.04 * Fbm(p.along * 0.02, p.across * 0.05, 2, 33u);
    const Colour red{0.50 + n, 0.055, 0.065};
    return Make(height, Scale(red, JointShade(p)), 0.45, 36.0, 0.0, 0.6);
  });
}

// 4: dark wood, a rounded moulding with a cove and a step, oiled.
Bitmap DarkWood() {
  const int w = 1500, h = 1125;
  const Borders b{170, 170, 170, 170};
  return RenderMoulding(w, h, b, [&](const MouldingPoint& p) {
    const double t = p.t, B = p.width;
    const double height = B * (0.14 * Bead(t, -0.1, 0.38) + 0.05 + 0.06 * Cove(t, 0.38, 0.56) +
                               0.07 * Bead(t, 0.56, 0.86) + 0.02 * (1.0 - Smooth(0.86, 1.0, t)));
    const Colour c = WoodColour(p, Colour{0.34, 0.21, 0.12}, Colour{0.12, 0.065, 0.035}, 41u);
    return Make(height, Scale(c, JointShade(p)), 0.22, 18.0, 0.0, 0.7);
  });
}

// 5: ornate gold: a deep moulding with eggs and darts, leaves, beads and shells in the corners.
Bitmap OrnateGold() {
  const int w = 1500, h = 1125;
  const Borders b{215, 215, 215, 215};
  return RenderMoulding(w, h, b, [&](const MouldingPoint& p) {
    const double t = p.t, B = p.width;
    double height = B * (0.05 + 0.12 * Smooth(0.0, 0.04, t) + 0.06 * Bead(t, 0.0, 0.12) + 0.1 * Cove(t, 0.3, 0.42) +
                         0.05 * Bead(t, 0.86, 0.95) - 0.08 * Smooth(0.95, 1.0, t));
    height += EggAndDart(p, 0.12 * B, 0.3 * B, 40.0, 0.08 * B);
    height += Leaves(p, 0.42 * B, 0.8 * B, 64.0, 0.13 * B);
    height += 0.6 * Beads(p, 0.83 * B, 14.0, 6.5);
    height = std::max(height, CornerShells(p, w, h, b, 0.48 * B, 0.42 * B, 0.26 * B) + 0.05 * B);
    return Make(height, Scale(Gilt(p, 51u), JointShade(p)), 0.75, 16.0, 1.0, 1.6);
  });
}

// 8 (style 2) and frame 10: gilded ornament, wide, with shells and scrolls.
Bitmap GildedOrnament() {
  const int w = 1800, h = 1453;
  const Borders b{250, 250, 250, 250};
  return RenderMoulding(w, h, b, [&](const MouldingPoint& p) {
    const double t = p.t, B = p.width;
    double height = B * (0.05 + 0.1 * Smooth(0.0, 0.05, t) + 0.08 * Cove(t, 0.1, 0.2) + 0.12 * Bead(t, 0.56, 0.82) +
                         0.04 * Bead(t, 0.86, 0.94) - 0.07 * Smooth(0.94, 1.0, t));
    height += Rope(p, 0.0, 0.1 * B, 30.0, 0.06 * B);
    height += Vine(p, 0.2 * B, 0.56 * B, 150.0, 0.15 * B);
    height += 0.5 * Beads(p, 0.9 * B, 16.0, 7.0);
    height = std::max(height, CornerShells(p, w, h, b, 0.38 * B, 0.36 * B, 0.28 * B) + 0.05 * B);
    Colour c = Gilt(p, 101u);
    // An older, browner gilding than frame 5.
    c = Mix(c, Colour{0.62, 0.45, 0.2}, 0.25);
    return Make(height, Scale(c, JointShade(p)), 0.7, 14.0, 1.0, 1.8);
  });
}

// 9: dark red wood, stepped profile, waxed.
Bitmap DarkRedWood() {
  const int w = 1796, h = 1496;
  const Borders b{210, 210, 210, 210};
  return RenderMoulding(w, h, b, [&](const MouldingPoint& p) {
    const double t = p.t, B = p.width;
    const double height = B * (0.1 * Bead(t, -0.08, 0.16) + 0.06 + 0.03 * Smooth(0.16, 0.2, t) +
                               0.06 * Bead(t, 0.2, 0.7) - 0.04 * Smooth(0.7, 0.74, t) + 0.04 * Bead(t, 0.76, 0.9) -
                               0.05 * Smooth(0.9, 1.0, t));
    const Colour c = WoodColour(p, Colour{0.42, 0.12, 0.08}, Colour{0.17, 0.04, 0.03}, 111u, 0.8);
    return Make(height, Scale(c, JointShade(p)), 0.35, 30.0, 0.0, 0.7);
  });
}

// 10: blue painted wood, the paint rubbed through on the edges, with a grey inner moulding.
Bitmap BlueWood() {
  const int w = 1800, h = 1475;
  const Borders b{220, 220, 220, 220};
  return RenderMoulding(w, h, b, [&](const MouldingPoint& p) {
    const double t = p.t, B = p.width;
    const bool grey = t > 0.74;
    const double height = B * (0.1 * Bead(t, -0.06, 0.14) + 0.05 + 0.04 * Bead(t, 0.14, 0.72) +
                               (grey ? 0.05 * Bead(t, 0.74, 0.86) + 0.03 * Bead(t, 0.86, 0.95) : 0.0) -
                               0.04 * Smooth(0.95, 1.0, t));
    if (grey) {
      const double n = 0.05 * Fbm(p.along * 0.02, p.across * 0.1, 2, 121u);
      const Colour g{0.58 + n, 0.58 + n, 0.57 + n};
      return Make(height, Scale(g, JointShade(p)), 0.25, 16.0, 0.0, 0.8);
    }
    const Colour wood = WoodColour(p, Colour{0.45, 0.32, 0.2}, Colour{0.25, 0.16, 0.09}, 123u);
    const double grain = WoodGrain(p, 123u);
    const Colour paint{0.17 + 0.05 * grain, 0.29 + 0.05 * grain, 0.47 + 0.06 * grain};
    // Worn where a hand would rub: the top of the outer bead.
    const double rub = Bead(t, 0.0, 0.12) * Smooth(0.35, 0.75, 0.5 + 0.5 * Fbm(p.along * 0.01, p.across * 0.2, 3, 125u));
    return Make(height, Scale(Mix(paint, wood, rub), JointShade(p)), 0.15, 10.0, 0.0, 0.7);
  });
}

// 11: patterned copper: an embossed lattice on the face, patina in the hollows.
Bitmap PatternedCopper() {
  const int w = 1800, h = 1514;
  const Borders b{200, 200, 200, 200};
  return RenderMoulding(w, h, b, [&](const MouldingPoint& p) {
    const double t = p.t, B = p.width;
    double height = B * (0.1 * Bead(t, -0.06, 0.12) + 0.06 + 0.05 * Bead(t, 0.84, 0.94) - 0.06 * Smooth(0.94, 1.0, t));
    double recess = 0.0;
    if (t > 0.16 && t < 0.8) {
      // Diamonds between two diagonal families of grooves, a dot in each.
      const double period = 44.0;
      const double u = (p.along + p.across) / period, v = (p.along - p.across) / period;
      const double fu = std::abs(u - std::round(u)), fv = std::abs(v - std::round(v));
      const double groove = std::min(fu, fv);
      const double ridge = Smooth(0.0, 0.08, groove);
      const double cu = u - std::floor(u) - 0.5, cv = v - std::floor(v) - 0.5;
      const double dot = std::max(0.0, 1.0 - (cu * cu + cv * cv) / 0.02);
      const double band = Smooth(0.16, 0.2, t) * (1.0 - Smooth(0.76, 0.8, t));
      height += band * (0.04 * B * ridge + 0.03 * B * std::sqrt(dot));
      recess = band * (1.0 - ridge);
    }
    const double n = Fbm(p.along * 0.015, p.across * 0.04, 3, 131u);
    Colour copper = Mix(Colour{0.72, 0.4, 0.22}, Colour{0.86, 0.55, 0.33}, std::clamp(0.5 + 0.6 * n, 0.0, 1.0));
    copper = Mix(copper, Colour{0.24, 0.42, 0.36}, 0.7 * recess);
    return Make(height, Scale(copper, JointShade(p)), 0.8 * (1.0 - 0.6 * recess), 20.0, 1.0, 1.3);
  });
}

// 12: mahogany, French-polished, with a reeded face.
Bitmap Mahogany() {
  const int w = 1800, h = 1466;
  const Borders b{205, 205, 205, 205};
  return RenderMoulding(w, h, b, [&](const MouldingPoint& p) {
    const double t = p.t, B = p.width;
    double height = B * (0.12 * Bead(t, -0.08, 0.2) + 0.06 + 0.04 * Cove(t, 0.2, 0.3) - 0.05 * Smooth(0.9, 1.0, t));
    if (t > 0.3 && t < 0.86) {
      const double reed = (t - 0.3) / 0.56 * 5.0;
      height += B * 0.025 * Bead(reed - std::floor(reed), 0.0, 1.0);
    }
    const Colour c = WoodColour(p, Colour{0.5, 0.2, 0.1}, Colour{0.24, 0.07, 0.035}, 141u, 0.6);
    return Make(height, Scale(c, JointShade(p)), 0.55, 48.0, 0.0, 0.6);
  });
}

// 8 (coloured frame 3): bevelled silver, a narrow flat and a long bevel down to the opening,
// brushed along the side.
Bitmap BevelledSilver() {
  const int w = 799, h = 598;
  const Borders b{72, 72, 72, 72};
  return RenderMoulding(w, h, b, [&](const MouldingPoint& p) {
    const double t = p.t, B = p.width;
    const double height = B * (0.1 * Smooth(0.0, 0.05, t) + 0.12 * (1.0 - Smooth(0.3, 1.0, t)) + 0.02 * Bead(t, 0.2, 0.3));
    const double brushed = 0.06 * Noise(p.along * 0.02, p.across * 2.0, 151u);
    const Colour c = Scale(Silver(p, 153u), 0.78);
    return Make(height, Scale(Colour{c.r + brushed, c.g + brushed, c.b + brushed}, JointShade(p)), 0.7, 30.0, 1.0,
                0.8);
  });
}

// 6: a grey painted board with white flourishes, its opening off centre (a wider foot), and a
// cream bevel cut round the opening.
Bitmap GreyBoard() {
  const int w = 2551, h = 1945;
  const Borders b{330, 260, 290, 430};
  // The white paint: scrolls drawn once as a coverage plane.
  Plane paint(w, h, 0.0f);
  // Motifs are laid out in units of `scale` pixels, u along the side and v towards the opening.
  struct Place {
    double x, y, scale, ux, uy, vx, vy;  // origin, unit vectors of u and v
  };
  auto stroke = [&](const Place& pl, const std::vector<PathPoint>& local) {
    std::vector<PathPoint> path;
    for (const PathPoint& q : local)
      path.push_back({pl.x + pl.scale * (q.x * pl.ux + q.y * pl.vx), pl.y + pl.scale * (q.x * pl.uy + q.y * pl.vy),
                      q.r});
    ForPath(path, [&](int x, int y, const PathSample& ps) {
      if (x >= 0 && y >= 0 && x < w && y < h) paint.At(x, y) = std::max(paint.At(x, y), ps.coverage);
    });
  };
  // A spiral wound inwards from angle a0 through `turns`, radius r0 down to r1, the brush
  // thinning from w0 to w1 pixels.
  auto spiral = [](double cx, double cy, double r0, double r1, double a0, double turns, double w0, double w1) {
    std::vector<PathPoint> path;
    for (double s = 0.0; s <= 1.0001; s += 0.01) {
      const double angle = a0 + turns * 2.0 * kPi * s, r = r0 + (r1 - r0) * s;
      path.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle), w0 + (w1 - w0) * s});
    }
    return path;
  };
  // A curve through three points (a quadratic), the brush swelling in the middle.
  auto curve = [](double x0, double y0, double x1, double y1, double x2, double y2, double w0, double wm) {
    std::vector<PathPoint> path;
    for (double s = 0.0; s <= 1.0001; s += 0.02) {
      const double a = (1 - s) * (1 - s), b2 = 2 * s * (1 - s), c = s * s;
      path.push_back({a * x0 + b2 * x1 + c * x2, a * y0 + b2 * y1 + c * y2, w0 + (wm - w0) * std::sin(kPi * s)});
    }
    return path;
  };
  // The motif of the middle of a side: a leaf between two C-scrolls whose tails run out along
  // the side, each ending in a small curl.
  auto middleMotif = [&](const Place& pl) {
    stroke(pl, curve(0.0, -0.55, 0.12, 0.0, 0.0, 0.6, 1.5, 9.0));
    stroke(pl, curve(0.0, -0.55, -0.12, 0.0, 0.0, 0.6, 1.5, 9.0));
    for (double m : {1.0, -1.0}) {
      std::vector<PathPoint> c = spiral(0.62 * m, 0.05, 0.34, 0.06, m > 0 ? kPi : 0.0, -m * 1.35, 7.0, 2.5);
      stroke(pl, c);
      stroke(pl, curve(0.28 * m, 0.05, 0.9 * m, -0.45, 1.7 * m, 0.02, 6.0, 5.0));
      stroke(pl, spiral(1.86 * m, 0.02, 0.16, 0.03, m > 0 ? kPi : 0.0, m * 1.2, 4.0, 1.5));
      stroke(pl, {{0.35 * m, -0.42, 4.5}, {0.36 * m, -0.42, 4.5}});
    }
  };
  // The motif of a corner, in the corner's own frame (u along the top, v down the left side,
  // mirrored about the diagonal): a fan of three leaves and a scroll running out each way.
  auto cornerMotif = [&](const Place& pl) {
    for (int k = 0; k < 3; ++k) {
      const double a = kPi / 4 + (k - 1) * 0.42;
      stroke(pl, curve(0.0, 0.0, 0.45 * std::cos(a) + 0.1 * std::sin(a), 0.45 * std::sin(a) - 0.1 * std::cos(a),
                       0.75 * std::cos(a), 0.75 * std::sin(a), 2.0, 8.0));
    }
    for (int mirror = 0; mirror < 2; ++mirror) {
      auto M = [&](double u, double v) { return mirror ? std::make_pair(v, u) : std::make_pair(u, v); };
      std::vector<PathPoint> tail = curve(0.55, 0.2, 1.3, -0.15, 2.1, 0.25, 5.5, 6.5);
      std::vector<PathPoint> curl = spiral(2.2, 0.05, 0.2, 0.04, 0.5 * kPi, 1.3, 5.0, 2.0);
      for (auto* part : {&tail, &curl}) {
        for (PathPoint& q : *part) {
          const auto [u, v] = M(q.x, q.y);
          q.x = u;
          q.y = v;
        }
        stroke(pl, *part);
      }
    }
  };
  const double unit = 95.0;
  // Corners, each motif set in from the outer corner along the mitre.
  middleMotif({w / 2.0, b.top * 0.5, unit, 1, 0, 0, 1});
  middleMotif({w / 2.0, h - b.bottom * 0.5, unit * 1.2, 1, 0, 0, -1});
  middleMotif({b.left * 0.5, h / 2.0 - (b.bottom - b.top) * 0.25, unit, 0, 1, 1, 0});
  middleMotif({w - b.right * 0.5, h / 2.0 - (b.bottom - b.top) * 0.25, unit, 0, 1, -1, 0});
  cornerMotif({b.left * 0.22, b.top * 0.22, unit, 1, 0, 0, 1});
  cornerMotif({w - b.right * 0.22, b.top * 0.22, unit, -1, 0, 0, 1});
  cornerMotif({b.left * 0.22, h - b.bottom * 0.18, unit, 1, 0, 0, -1});
  cornerMotif({w - b.right * 0.22, h - b.bottom * 0.18, unit, -1, 0, 0, -1});
  Blur(paint, 1, false);
  const double bevel = 24.0;
  return RenderMoulding(w, h, b, [&](const MouldingPoint& p) {
    const double toOpening = p.width - p.across;
    const double tooth = 0.025 * Noise(p.x * 0.7, p.y * 0.7, 161u) + 0.02 * Fbm(p.x * 0.01, p.y * 0.01, 3, 163u);
    if (toOpening < bevel) {
      // The bevel falls towards the opening, so the lower and right cuts catch the light.
      const double height = 6.0 * toOpening / bevel;
      return Make(height, Colour{0.62 + tooth, 0.6 + tooth, 0.55 + tooth}, 0.05, 8.0, 0.0, 0.2);
    }
    const double edge = 4.0 * Smooth(0.0, 6.0, p.across);
    const double line = (toOpening > bevel + 30.0 && toOpening < bevel + 36.0) ? 1.0 : 0.0;
    const double white = std::max(static_cast<double>(paint.At(p.x, p.y)), line);
    const Colour board{0.47 + tooth, 0.48 + tooth, 0.5 + tooth};
    const Colour c = Mix(board, Colour{0.95, 0.95, 0.94}, white);
    return Make(6.0 + edge + 0.8 * white, c, 0.05 + 0.1 * white, 10.0, 0.0, 0.3);
  });
}

// 7: a rough black border painted with a broad brush, the bristles running out at its inner
// edge into the white.
Bitmap BrushEdge() {
  const int w = 892, h = 600;
  const Borders b{96, 96, 96, 96};
  Bitmap bmp(w, h, PixelFormat::pf24bit);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = bmp.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      // Every pixel measured against the widest border: the strokes run out inside it.
      const FrameAt at = Locate(x, y, w, h, b);
      double cover = 0.0, tone = 0.0;
      const double d[4] = {y + 0.5, w - x - 0.5, h - y - 0.5, x + 0.5};
      const double along[4] = {x + 0.5, y + 0.5, x + 0.5, y + 0.5};
      for (int side = 0; side < 4; ++side) {
        const std::uint32_t s = 171u + 17u * static_cast<std::uint32_t>(side);
        const double wobble = 14.0 * Fbm(along[side] * 0.0025, 0.0, 3, s);
        const double bristle = 5.0 * Noise(along[side] * 0.12, 0.5, s + 1u) + 2.5 * Noise(along[side] * 0.45, 0.5, s + 2u);
        const double edge = 70.0 + wobble + bristle;
        double c = 1.0 - Smooth(edge - 3.0, edge + 1.0, d[side]);
        // Dry brush: streaks along the stroke open up where the paint thins.
        const double dry = Smooth(edge - 30.0, edge, d[side]);
        const double streaks = Smooth(0.0, 0.4, Noise(along[side] * 0.008, d[side] * 0.4, s + 3u));
        c *= 1.0 - dry * streaks;
        if (c > cover) {
          cover = c;
          tone = 0.06 * Noise(along[side] * 0.01, d[side] * 0.3, s + 4u) + 0.03 * Noise(along[side] * 0.2, d[side] * 2.0, s + 5u);
        }
      }
      (void)at;
      const double paint = std::clamp(0.075 + tone, 0.0, 1.0);
      const double v = 1.0 - cover * (1.0 - paint);
      const int level = std::clamp(static_cast<int>(std::lround(255.0 * v)), 0, 255);
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<std::uint8_t>(level);
    }
  }
  return bmp;
}

}  // namespace

Bitmap DrawFramePicture(int number) {
  switch (number) {
    case 1: return PlainBlack();
    case 2: return OrnateSilver();
    case 3: return RedWithGold();
    case 4: return DarkWood();
    case 5: return OrnateGold();
    case 6: return GreyBoard();
    case 7: return BrushEdge();
    case 8: return BevelledSilver();
    case 10: return GildedOrnament();
    case 11: return DarkRedWood();
    case 12: return BlueWood();
    case 13: return PatternedCopper();
    case 14: return Mahogany();
    default: return PlainBlack();
  }
}

}  // namespace limnara::picturegen
