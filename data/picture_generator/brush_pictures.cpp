// Brushes: the sheet of 38 bristle marks (dark on white), and the alpha brushes of the painting
// effects (black, their shape in the alpha channel).
#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/program_pictures.h"
#include "media.h"
#include "picture_generator.h"

namespace limnara::picturegen {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kCell = 250;

// Noise without a useful period, for marks that never tile.
float Noise(double u, double v, std::uint32_t seed) { return GradientNoise(u, v, 1 << 14, 1 << 14, seed); }

// ---------------------------------------------------------------------------------------------
// Bristle marks. A mark is paint dragged along a path: each bristle leaves its own track, so
// the ink varies across the stroke in streaks that run along it; the brush empties as it goes
// and the tracks break up into dry-brush gaps; the edges fray.

struct MarkStyle {
  double bristleGap = 3.0;  // pixels between bristle tracks
  double load = 1.0;        // ink at the start
  double emptying = 0.4;    // ink lost by the end
  double dryness = 0.3;     // how much the tracks break up towards the end
  double fray = 0.12;       // raggedness of the edges, share of the half width
  double streaks = 0.35;    // contrast between tracks
};

void PaintMark(Plane& dark, const std::vector<PathPoint>& path, const MarkStyle& style, std::uint32_t seed) {
  double total = 0.0, rMax = 0.0;
  for (std::size_t i = 1; i < path.size(); ++i) total += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
  for (const PathPoint& p : path) rMax = std::max(rMax, p.r);
  ForPath(path, [&](int x, int y, const PathSample& p) {
    if (x < 0 || x >= dark.width || y < 0 || y >= dark.height) return;
    const double s = p.s, along = total > 0.0 ? s / total : 0.0;
    // Each bristle keeps its place across the brush, wherever the stroke narrows.
    const double track = (p.offset + rMax) / style.bristleGap;
    // Edges: a frayed outline of a few pixels, worst where the brush was driest.
    const double frayPx = style.fray * 30.0 * (1.0 + along);
    const double wobble = 0.65 * Noise(s / 18.0, p.offset > 0 ? 3.0 : 7.0, seed + 1u) +
                          0.35 * Noise(s / 5.0, p.offset > 0 ? 13.0 : 17.0, seed + 1u);
    const double edge = p.radius - frayPx * (0.5 + 0.5 * wobble);
    const float inside = SmoothStep(static_cast<float>(edge + 0.7), static_cast<float>(edge - 0.7), p.distance);
    if (inside <= 0.0f) return;
    const float cov = p.coverage;
    const double streak = Noise(s / 70.0, track, seed + 2u);
    const double fine = Noise(s / 12.0, track * 2.3, seed + 3u);
    double ink = style.load * (1.0 - style.emptying * along) * (1.0 - style.streaks * (0.5 - 0.5 * streak)) *
                 (0.9 + 0.1 * fine);
    // Dry brush: the tracks break into gaps as the paint runs out.
    const double dryLevel = style.dryness * along * along * 1.6;
    const double gapNoise = 0.5 + 0.5 * Noise(s / 18.0, track * 1.1, seed + 4u);
    ink *= SmoothStep(static_cast<float>(dryLevel - 0.12), static_cast<float>(dryLevel + 0.12), static_cast<float>(gapNoise));
    float& d = dark.At(x, y);
    d = Layer(d, static_cast<float>(cov * inside * ink));
  });
}

std::vector<PathPoint> StraightPath(double cx, double cy, double angle, double length, double halfWidth,
                                    double startTaper, double endTaper, double bend) {
  std::vector<PathPoint> path;
  const double ux = std::cos(angle), uy = std::sin(angle);
  for (int i = 0; i <= 40; ++i) {
    const double s = i / 40.0;
    const double along = (s - 0.5) * length, across = bend * 4.0 * s * (1.0 - s);
    double r = halfWidth;
    if (s < startTaper) r *= 0.55 + 0.45 * std::sqrt(s / startTaper);
    if (s > 1.0 - endTaper) r *= 0.35 + 0.65 * std::sqrt((1.0 - s) / endTaper);
    path.push_back({cx + ux * along - uy * across, cy + uy * along + ux * across, r});
  }
  return path;
}

std::vector<PathPoint> ArcPath(double cx, double cy, double radius, double a0, double a1, double halfWidth) {
  std::vector<PathPoint> path;
  for (int i = 0; i <= 40; ++i) {
    const double s = i / 40.0, a = a0 + (a1 - a0) * s;
    const double r = halfWidth * (0.5 + 0.5 * std::sqrt(std::sin(kPi * std::min(1.0, 0.1 + 0.9 * s))));
    path.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a), r});
  }
  return path;
}

std::vector<PathPoint> WavePath(double cx, double cy, double angle, double length, double amplitude, double halfWidth) {
  std::vector<PathPoint> path;
  const double ux = std::cos(angle), uy = std::sin(angle);
  for (int i = 0; i <= 48; ++i) {
    const double s = i / 48.0;
    const double along = (s - 0.5) * length, across = amplitude * std::sin(2.0 * kPi * s);
    const double r = halfWidth * (0.45 + 0.55 * std::sin(kPi * (0.08 + 0.84 * s)));
    path.push_back({cx + ux * along - uy * across, cy + uy * along + ux * across, r});
  }
  return path;
}

// A pointed stroke of a round brush: thin, swelling, thin.
std::vector<PathPoint> LeafPath(double cx, double cy, double angle, double length, double halfWidth, double bend) {
  std::vector<PathPoint> path;
  const double ux = std::cos(angle), uy = std::sin(angle);
  for (int i = 0; i <= 40; ++i) {
    const double s = i / 40.0;
    const double along = (s - 0.5) * length, across = bend * 4.0 * s * (1.0 - s);
    const double r = halfWidth * std::pow(std::sin(kPi * s), 0.6) * (1.0 - 0.3 * s) + 0.6;
    path.push_back({cx + ux * along - uy * across, cy + uy * along + ux * across, r});
  }
  return path;
}

void Mark(Plane& dark, int index, Rng& rng) {
  const std::uint32_t seed = 5000u + static_cast<std::uint32_t>(index) * 37u;
  const double c = kCell / 2.0;
  const double tilt = rng.Range(-0.35, 0.35);
  MarkStyle style;
  style.bristleGap = rng.Range(2.2, 4.5);
  style.emptying = rng.Range(0.2, 0.55);
  style.dryness = rng.Range(0.15, 0.6);
  style.fray = rng.Range(0.06, 0.18);
  style.streaks = rng.Range(0.25, 0.5);
  // The first cell underpaints with the largest brush, and the engine's two cells are clean
  // loaded strokes: those three get their shapes fixed; the others cycle through the kinds.
  int kind = index % 9;
  if (index == 0) kind = 3;
  if (index == 11 || index == 36) kind = 0;
  switch (kind) {
    case 0: {  // flat stroke
      const double length = rng.Range(150.0, 195.0), half = rng.Range(30.0, 46.0);
      if (index == 11 || index == 36) style.dryness = 0.2;
      PaintMark(dark, StraightPath(c, c, tilt, length, half, 0.12, 0.18, rng.Range(-12.0, 12.0)), style, seed);
      break;
    }
    case 1: {  // curved stroke
      const double radius = rng.Range(80.0, 110.0), sweep = rng.Range(1.1, 1.6);
      // The arc's highest point and its chord sit equally far from the cell's centre.
      const double mid = -kPi / 2.0 + tilt;
      const double sagitta = radius * (1.0 - std::cos(sweep / 2.0));
      const double mx = c + 0.5 * sagitta * std::cos(mid), my = c + 0.5 * sagitta * std::sin(mid);
      PaintMark(dark,
                ArcPath(mx - radius * std::cos(mid), my - radius * std::sin(mid), radius, mid - sweep / 2.0,
                        mid + sweep / 2.0, rng.Range(20.0, 34.0)),
                style, seed);
      break;
    }
    case 2: {  // wavy stroke
      PaintMark(dark, WavePath(c, c, tilt, rng.Range(160.0, 190.0), rng.Range(14.0, 26.0), rng.Range(18.0, 28.0)), style,
                seed);
      break;
    }
    case 3: {  // broad dab
      style.emptying = 0.25;
      style.dryness = 0.25;
      const double length = index == 0 ? 110.0 : rng.Range(60.0, 100.0);
      const double half = index == 0 ? 62.0 : rng.Range(46.0, 60.0);
      std::vector<PathPoint> path = StraightPath(c, c, tilt, length, half, 0.0, 0.0, rng.Range(-8.0, 8.0));
      for (std::size_t i = 0; i < path.size(); ++i) path[i].r *= 0.8 + 0.2 * std::sin(kPi * i / (path.size() - 1.0));
      PaintMark(dark, path, style, seed);
      break;
    }
    case 4: {  // pointed stroke of a round brush
      style.bristleGap = rng.Range(1.8, 2.8);
      PaintMark(dark, LeafPath(c, c, tilt, rng.Range(170.0, 200.0), rng.Range(24.0, 36.0), rng.Range(-25.0, 25.0)), style,
                seed);
      break;
    }
    case 5: {  // dry-brush scumble
      style.dryness = rng.Range(0.7, 0.95);
      style.load = 0.95;
      style.emptying = 0.15;
      style.fray = 0.22;
      PaintMark(dark, StraightPath(c, c, tilt, rng.Range(160.0, 190.0), rng.Range(34.0, 48.0), 0.1, 0.1, rng.Range(-10.0, 10.0)),
                style, seed);
      break;
    }
    case 6: {  // fan: thin strokes spreading from one heel
      const int blades = 6 + rng.Below(5);
      const double spread = rng.Range(0.6, 1.0);
      for (int b = 0; b < blades; ++b) {
        const double a = tilt + spread * (b / (blades - 1.0) - 0.5);
        const double length = rng.Range(120.0, 170.0);
        const double sx = c - 70.0 * std::cos(tilt), sy = c - 70.0 * std::sin(tilt);
        const double mx = sx + 0.5 * length * std::cos(a), my = sy + 0.5 * length * std::sin(a);
        MarkStyle thin = style;
        thin.bristleGap = 1.6;
        thin.fray = 0.02;
        PaintMark(dark, LeafPath(mx, my, a, length, rng.Range(4.0, 8.0), rng.Range(-6.0, 6.0)), thin, seed + 100u * b);
      }
      break;
    }
    case 7: {  // two overlapping strokes, as a quick back-and-forth
      const double offset = rng.Range(14.0, 24.0);
      PaintMark(dark, StraightPath(c, c - offset, tilt, rng.Range(140.0, 180.0), rng.Range(20.0, 28.0), 0.15, 0.2, 6.0), style,
                seed);
      PaintMark(dark, StraightPath(c + 10.0, c + offset, tilt + 0.12, rng.Range(130.0, 170.0), rng.Range(18.0, 26.0), 0.15,
                                   0.25, -6.0),
                style, seed + 50u);
      break;
    }
    default: {  // stipple: the ends of the bristles pressed down in a cluster
      const int dots = 260 + rng.Below(160);
      const double spread = rng.Range(55.0, 80.0);
      for (int d = 0; d < dots; ++d) {
        const double r = spread * std::sqrt(rng.Uniform()), a = rng.Range(0.0, 2.0 * kPi);
        const double x = c + r * std::cos(a) * 1.15, y = c + r * std::sin(a) * 0.85;
        const double size = rng.Range(1.2, 3.6), ink = rng.Range(0.55, 1.0) * (1.0 - 0.4 * r / spread);
        const double len = rng.Range(2.0, 9.0), da = tilt + rng.Range(-0.4, 0.4);
        ForCapsule(x, y, size, x + len * std::cos(da), y + len * std::sin(da), size * 0.7, [&](int px, int py, float cov, float) {
          if (px < 0 || px >= kCell || py < 0 || py >= kCell) return;
          dark.At(px, py) = Layer(dark.At(px, py), static_cast<float>(cov * ink));
        });
      }
      break;
    }
  }
}

Bitmap BrushCells() {
  Plane sheet(pictures::BrushCells.width, pictures::BrushCells.height, 255.0f);
  for (int t = 0; t < 38; ++t) {
    Rng rng(0xB2C5ull * 1000003ull + static_cast<std::uint64_t>(t) * 7727ull);
    Plane dark(kCell, kCell, 0.0f);
    Mark(dark, t, rng);
    const int ox = (t % 5) * kCell, oy = (t / 5) * kCell;
    for (int y = 0; y < kCell; ++y)
      for (int x = 0; x < kCell; ++x) {
        // Outside a disc that every turn keeps inside the cell nothing may show.
        const double r = std::hypot(x - kCell / 2.0 + 0.5, y - kCell / 2.0 + 0.5);
        const float keep = SmoothStep(122.0f, 114.0f, static_cast<float>(r));
        sheet.At(ox + x, oy + y) = 255.0f - 250.0f * std::min(1.0f, 1.2f * dark.At(x, y)) * keep;
      }
  }
  return GreyPicture(sheet);
}

// ---------------------------------------------------------------------------------------------
// Alpha brushes.

// The speckled blobs of the gradient-stroke painting: a ragged round dab, streaked by the
// bristles along one slant and pitted where they left no paint.
Plane SpeckledBlob(int w, int h, std::uint32_t seed) {
  Plane alpha(w, h);
  const Plane white = WhiteNoise(w, h, seed * 7ull + 3ull);
  const double cx = w / 2.0, cy = h / 2.0, rx = w * 0.44, ry = h * 0.44;
  const double slant = 0.6;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      const double angle = std::atan2(dy, dx);
      const double edge = 0.86 + 0.1 * Noise(std::cos(angle) * 2.5 + 5.0, std::sin(angle) * 2.5 + 5.0, seed);
      const double d = std::hypot(dx, dy);
      const double body = SmoothStep(static_cast<float>(edge), static_cast<float>(edge - 0.25), static_cast<float>(d));
      const double u = (x * std::cos(slant) + y * std::sin(slant)), v = (-x * std::sin(slant) + y * std::cos(slant));
      const double streak = 0.5 + 0.5 * Noise(u / 14.0, v / 2.2, seed + 1u);
      const double speck = white.At(x, y) > 0.82 ? 0.25 : 1.0;
      alpha.At(x, y) = static_cast<float>(255.0 * body * (0.35 + 0.65 * streak) * speck);
    }
  return alpha;
}

// A dab of Painting 4: bristle streaks running along x over most of the picture, the start
// blunt and the end split into the ends of single bristle tracks.
Plane StreakedDab(int w, int h, std::uint32_t seed, double streakContrast) {
  Plane alpha(w, h);
  const double tracks = h / 3.0;
  for (int y = 0; y < h; ++y) {
    const double v = (y + 0.5) / h;  // 0..1 across
    const double track = v * tracks;
    const double trackEnd = 0.86 + 0.1 * Noise(3.0, track * 0.9, seed + 2u);
    const double trackStart = 0.05 + 0.04 * Noise(9.0, track * 0.5, seed + 3u);
    for (int x = 0; x < w; ++x) {
      const double u = (x + 0.5) / w;  // 0..1 along
      // The dab is fullest in its middle and rounds off towards the start and the split end.
      const double roundness = std::pow(std::abs(2.0 * v - 1.0), 2.0);
      const double start = trackStart + 0.08 * roundness, end = trackEnd - 0.1 * roundness;
      const double edgeNoise = 0.04 * Noise(u * 8.0, v > 0.5 ? 1.0 : 11.0, seed + 4u);
      const double across = 1.0 - SmoothStep(0.9f, 0.97f, static_cast<float>(std::abs(2.0 * v - 1.0) + edgeNoise));
      const double inside = SmoothStep(static_cast<float>(start), static_cast<float>(start + 0.04), static_cast<float>(u)) *
                            SmoothStep(static_cast<float>(end), static_cast<float>(end - 0.05), static_cast<float>(u)) *
                            across;
      if (inside <= 0.0) continue;
      const double streak = 0.5 + 0.5 * Noise(u * 2.5, track, seed + 5u);
      const double fine = 0.5 + 0.5 * Noise(u * 9.0, track * 2.7, seed + 6u);
      const double ink = (1.0 - streakContrast) + streakContrast * (0.7 * streak + 0.3 * fine);
      alpha.At(x, y) = static_cast<float>(255.0 * inside * std::clamp(ink * (1.05 - 0.25 * u), 0.0, 1.0));
    }
  }
  return alpha;
}

// The 3-D brush: short curling bristle marks tangled in a disc, densest at its centre.
Plane BristleTangle(int w, int h, std::uint32_t seed) {
  Rng rng(seed);
  Plane cover(w, h, 0.0f);
  const double cx = w / 2.0, cy = h / 2.0, radius = std::min(w, h) * 0.45;
  for (int i = 0; i < 230; ++i) {
    const double r = radius * std::pow(rng.Uniform(), 0.7), a = rng.Range(0.0, 2.0 * kPi);
    double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
    double dir = rng.Range(0.0, 2.0 * kPi);
    const double turn = rng.Range(-0.25, 0.25), length = rng.Range(8.0, 30.0);
    const double thick = rng.Range(0.6, 1.7);
    const float ink = static_cast<float>(rng.Range(0.25, 0.6));
    for (double s = 0.0; s < length; s += 2.0) {
      dir += turn;
      const double nx = x + 2.0 * std::cos(dir), ny = y + 2.0 * std::sin(dir);
      ForCapsule(x, y, thick, nx, ny, thick, [&](int px, int py, float cov, float) {
        if (px < 0 || px >= w || py < 0 || py >= h) return;
        cover.At(px, py) = Layer(cover.At(px, py), cov * ink);
      });
      x = nx;
      y = ny;
    }
  }
  Plane alpha(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / radius;
      const double body = SmoothStep(1.05f, 0.75f, static_cast<float>(d));
      alpha.At(x, y) = static_cast<float>(255.0 * Clamp01(static_cast<float>(cover.At(x, y) * (0.15 + 0.85 * body))));
    }
  return alpha;
}

}  // namespace

Bitmap DrawBrushCells() { return BrushCells(); }

Bitmap DrawPaintBrushSim(int variant) {
  const ProgramPictureInfo& info =
      variant == 0 ? pictures::PaintBrushSim : (variant == 1 ? pictures::PaintBrushSim2 : pictures::PaintBrushSim3);
  Plane alpha = SpeckledBlob(info.width, info.height, 6000u + static_cast<std::uint32_t>(variant) * 11u);
  // The middle brush is cut out hard: a pixel is paint or not.
  if (variant == 1)
    for (float& a : alpha.v) a = a >= 110.0f ? 255.0f : 0.0f;
  return AlphaPicture(alpha);
}

Bitmap DrawPainting4Brush(int variant) {
  static const ProgramPictureInfo* const kInfo[4] = {&pictures::Painting4Brush, &pictures::Painting4Brush1,
                                                     &pictures::Painting4Brush2, &pictures::Painting4Brush3};
  static const double kContrast[4] = {0.55, 0.5, 0.6, 0.45};
  const ProgramPictureInfo& info = *kInfo[variant];
  return AlphaPicture(StreakedDab(info.width, info.height, 7000u + static_cast<std::uint32_t>(variant) * 13u,
                                  kContrast[variant]));
}

Bitmap DrawPaintBrush3D() {
  return AlphaPicture(BristleTangle(pictures::PaintBrush3D.width, pictures::PaintBrush3D.height, 8000u));
}

}  // namespace limnara::picturegen
