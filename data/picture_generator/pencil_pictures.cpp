// Graphite, ink and pastel: the pencil texture, hatch tiles, pencil shadings, the two pencil
// strokes and the oil-pastel stroke.
#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/program_pictures.h"
#include "media.h"
#include "picture_generator.h"

namespace limnara::picturegen {
namespace {

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------------------------------------
// Pencil texture. The sketch reads column 2 x grey of one row per run of pixels, so every
// column is a tone: its mean grey is half its index (black at the left, paper white at 510),
// and its rows hold the pencil strokes that give the shading its grain.

Bitmap PencilTexture() {
  const int w = pictures::PencilTexture.width, h = pictures::PencilTexture.height;
  Rng rng(0x9E7C11A1ull);
  const Plane tooth = PaperTooth(w, h, 611u);
  Plane dark(w, h, 0.0f);
  for (int i = 0; i < 900; ++i) {
    const double y = rng.Range(-3.0, h + 3.0);
    const double reach = 30.0 + 560.0 * std::pow(rng.Uniform(), 0.7);
    const double slope = rng.Range(-0.02, 0.02);
    const double radius = rng.Range(0.6, 1.5);
    const double pressure = rng.Range(0.55, 1.0);
    const double wave = rng.Range(0.0, 2.0 * kPi), waveLength = rng.Range(90.0, 260.0);
    const double start = rng.Range(-20.0, 4.0);
    double px = start, py = y;
    for (double x = start + 8.0; x < reach + 8.0; x += 8.0) {
      const double ny = y + slope * (x - start) + 0.8 * std::sin(wave + 2.0 * kPi * x / waveLength);
      ForCapsule(px, py, radius, x, ny, radius, [&](int cx, int cy, float cov, float t) {
        if (cx < 0 || cx >= w || cy < 0 || cy >= h) return;
        const double along = (px + (x - px) * t - start) / (reach - start);
        const float p = static_cast<float>(pressure * std::pow(std::max(0.0, 1.0 - along), 0.5));
        dark.At(cx, cy) = Layer(dark.At(cx, cy), 0.4f * cov * p * (0.2f + 0.8f * tooth.At(cx, cy)));
      });
      px = x;
      py = ny;
    }
  }
  // A faint overall graphite haze keeps every pixel above zero, so the tone mapping below can
  // darken any column.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) dark.At(x, y) = Layer(dark.At(x, y), 0.03f * tooth.At(x, y));

  // Tone of every column: darkness 1 - x / 510 on average, found per column and smoothed along
  // the rows so that neighbouring greys read neighbouring, alike columns.
  std::vector<double> logGamma(w);
  std::vector<float> column(h);
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) column[y] = dark.At(x, y);
    const double target = std::clamp(1.0 - x / 510.0, 0.0005, 0.9995);
    logGamma[x] = std::log(DarknessGamma(column, target));
  }
  std::vector<double> smooth(w);
  for (int x = 0; x < w; ++x) {
    double sum = 0.0;
    int n = 0;
    for (int k = std::max(0, x - 6); k <= std::min(w - 1, x + 6); ++k, ++n) sum += logGamma[k];
    smooth[x] = sum / n;
  }
  Plane grey(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      grey.At(x, y) = 255.0f * (1.0f - ApplyDarknessGamma(dark.At(x, y), std::exp(smooth[x])));
  return GreyPicture(grey);
}

// ---------------------------------------------------------------------------------------------
// Hatch tiles: pen lines on a torus of 100 x 200, families of parallel, slightly wavering
// lines in up to four directions. The number of lines per family is searched so that each
// tile reaches its tone.

struct LineFamily {
  int dx, dy;     // direction: (1, -1) "/", (1, 1) "\", (1, 0) rows, (0, 1) columns
  double weight;  // share of the tile's line count
};

void DrawInkLines(Plane& ink, const LineFamily& family, int count, double radius, std::uint64_t seed) {
  const int w = ink.width, h = ink.height;
  Rng rng(seed);
  // A line of the family closes on itself after this length on the torus.
  const double period = family.dx != 0 && family.dy != 0 ? static_cast<double>(h) : (family.dx != 0 ? w : h);
  const double range = family.dy == 0 ? static_cast<double>(h) : static_cast<double>(w);
  const double step = family.dx != 0 && family.dy != 0 ? std::sqrt(2.0) : 1.0;
  const double nx = -family.dy / step, ny = family.dx / step;  // unit normal
  for (int i = 0; i < count; ++i) {
    const double offset = (i + rng.Range(-0.15, 0.15)) * range / count;
    const double baseX = family.dy == 0 ? 0.0 : offset, baseY = family.dy == 0 ? offset : 0.0;
    const double phase1 = rng.Range(0.0, 2.0 * kPi), phase2 = rng.Range(0.0, 2.0 * kPi);
    const double sway = rng.Range(0.15, 0.45);
    double t = rng.Range(0.0, 20.0);
    const double end = t + period;
    while (t < end) {
      const double length = std::min(rng.Range(22.0, 75.0), end - t);
      const double gap = rng.Range(0.5, 4.0);
      const double strength = rng.Range(0.82, 1.0);
      const double r = radius * rng.Range(0.8, 1.2);
      for (double s = 0.0; s < length; s += 2.0) {
        const double s1 = std::min(length, s + 2.0);
        auto point = [&](double u, double& x, double& y) {
          const double a = 2.0 * kPi * (t + u) / period;
          const double off = sway * std::sin(a + phase1) + 0.25 * std::sin(3.0 * a + phase2);
          x = baseX + family.dx * (t + u) + nx * off;
          y = baseY + family.dy * (t + u) + ny * off;
        };
        double x0, y0, x1, y1;
        point(s, x0, y0);
        point(s1, x1, y1);
        // Pen lines start and end a little thinner.
        const double taper0 = std::min(1.0, 0.45 + std::min(s, length - s) / 6.0);
        const double taper1 = std::min(1.0, 0.45 + std::min(s1, length - s1) / 6.0);
        ForCapsule(x0, y0, r * taper0, x1, y1, r * taper1, [&](int x, int y, float cov, float) {
          float& d = ink.Wrap(x, y);
          d = std::max(d, static_cast<float>(cov * strength));
        });
      }
      t += length + gap;
    }
  }
}

Plane HatchTile(int level, double lambda, std::uint64_t seed) {
  static const std::vector<LineFamily> kFamilies[9] = {
      {{1, -1, 1.0}, {1, 1, 1.0}, {1, 0, 1.0}, {0, 1, 1.0}},
      {{1, -1, 1.0}, {1, 1, 1.0}, {1, 0, 0.8}, {0, 1, 0.5}},
      {{1, -1, 1.0}, {1, 1, 1.0}, {1, 0, 0.7}},
      {{1, -1, 1.0}, {1, 1, 1.0}, {1, 0, 0.35}},
      {{1, -1, 1.0}, {1, 1, 0.8}},
      {{1, -1, 1.0}, {1, 1, 0.45}},
      {{1, -1, 1.0}},
      {{1, -1, 1.0}},
      {{1, -1, 1.0}}};
  const int w = 100, h = 200;
  // Each family is drawn on its own layer and the layers darken one another like ink over ink.
  Plane total(w, h, 0.0f);
  const double radius = level <= 1 ? 1.1 : (level >= 7 ? 0.8 : 0.95);
  std::uint64_t familySeed = seed;
  for (const LineFamily& family : kFamilies[level]) {
    Plane layer(w, h, 0.0f);
    DrawInkLines(layer, family, std::max(1, static_cast<int>(std::lround(lambda * family.weight))), radius,
                 familySeed++);
    for (std::size_t i = 0; i < total.v.size(); ++i) total.v[i] = Layer(total.v[i], layer.v[i]);
  }
  return total;
}

double MeanGrey(const Plane& ink, float inkGrey) {
  double sum = 0.0;
  for (float d : ink.v) sum += 252.0 - (252.0 - inkGrey) * d;
  return sum / static_cast<double>(ink.v.size());
}

Bitmap HatchTiles() {
  const double kTargets[9] = {20, 42, 66, 91, 117, 143, 169, 200, 232};
  constexpr float kInk = 18.0f;
  Plane sheet(pictures::HatchTiles.width, pictures::HatchTiles.height, 252.0f);
  for (int level = 0; level < 9; ++level) {
    const std::uint64_t seed = 0xA7C400ull + static_cast<std::uint64_t>(level) * 101ull;
    // More lines make a tile darker; find the count whose grey is nearest the target.
    int lo = 1, hi = 140;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (MeanGrey(HatchTile(level, mid, seed), kInk) > kTargets[level])
        lo = mid + 1;
      else
        hi = mid;
    }
    const Plane ink = HatchTile(level, lo, seed);
    const int ox = (level % 3) * 100, oy = (level / 3) * 200;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 100; ++x) sheet.At(ox + x, oy + y) = 252.0f - (252.0f - kInk) * ink.At(x, y);
  }
  return GreyPicture(sheet);
}

// ---------------------------------------------------------------------------------------------
// Pencil shadings: diagonal graphite strokes on a torus of 256 x 205, laid one by one until the
// tile reaches its tone; the darker tiles press harder and add a crossing layer.

Bitmap PencilShadings() {
  const int tw = 256, th = 205;
  const double kTargets[10] = {36, 57, 79, 100, 122, 143, 165, 186, 208, 229};
  constexpr float kPaper = 250.0f, kGraphite = 30.0f;
  Plane sheet(pictures::PencilShadings.width, pictures::PencilShadings.height, kPaper);
  for (int k = 0; k < 10; ++k) {
    Rng rng(0x5AD1000ull + static_cast<std::uint64_t>(k) * 7919ull);
    const Plane tooth = PaperTooth(tw, th, 800u + static_cast<std::uint32_t>(k));
    Plane dark(tw, th, 0.0f);
    double sum = 0.0;  // sum of darkness, kept as strokes land
    const double targetDark = (kPaper - kTargets[k]) / (kPaper - kGraphite) * tw * th;
    const double pressureBase = 0.95 - 0.05 * k;
    const double crossShare = k <= 3 ? 0.35 - 0.08 * k : 0.0;
    for (int n = 0; n < 40000 && sum < targetDark; ++n) {
      const bool cross = rng.Chance(crossShare);
      const double angle = (cross ? -0.62 : -0.95) + rng.Range(-0.09, 0.09);
      const double length = rng.Range(35.0, 95.0);
      const double cx = rng.Range(0.0, tw), cy = rng.Range(0.0, th);
      const double bend = rng.Range(-4.0, 4.0);
      const double radius = rng.Range(0.7, 1.4);
      const double pressure = std::clamp(pressureBase + rng.Range(-0.12, 0.08), 0.2, 1.0);
      const double ux = std::cos(angle), uy = std::sin(angle);
      const int pieces = 8;
      for (int p = 0; p < pieces; ++p) {
        auto at = [&](int i, double& x, double& y) {
          const double s = static_cast<double>(i) / pieces;  // 0..1 along the stroke
          const double along = (s - 0.5) * length, across = bend * (4.0 * s * (1.0 - s));
          x = cx + ux * along - uy * across;
          y = cy + uy * along + ux * across;
        };
        double x0, y0, x1, y1;
        at(p, x0, y0);
        at(p + 1, x1, y1);
        ForCapsule(x0, y0, radius, x1, y1, radius, [&](int x, int y, float cov, float t) {
          // A stroke presses hardest just after it starts and lifts off at its end.
          const double s = (p + t) / pieces;
          const float press = static_cast<float>(pressure * std::min(1.0, 0.35 + 2.5 * s) * std::min(1.0, 0.2 + 1.6 * (1.0 - s)));
          float& d = dark.Wrap(x, y);
          const float before = d;
          d = Layer(d, 0.5f * ToothDeposit(cov, press, tooth.Wrap(x, y)));
          sum += d - before;
        });
      }
    }
    const int ox = (k % 5) * tw, oy = (k / 5) * th;
    for (int y = 0; y < th; ++y)
      for (int x = 0; x < tw; ++x) sheet.At(ox + x, oy + y) = kPaper - (kPaper - kGraphite) * dark.At(x, y);
  }
  return GreyPicture(sheet);
}

// ---------------------------------------------------------------------------------------------
// The two pencil strokes of 100 x 100.

Bitmap PencilStrokeSprite(bool curved) {
  const int n = pictures::PencilStroke.width;
  const Plane tooth = PaperTooth(n, n, curved ? 72u : 71u);
  Plane dark(n, n, 0.0f);
  std::vector<PathPoint> path;
  if (curved) {
    // A gentle arc from 6 to 94, swelling in the middle and tapering to points.
    for (int i = 0; i <= 32; ++i) {
      const double s = i / 32.0;
      const double x = 6.0 + 88.0 * s;
      const double y = 53.5 - 9.0 * (4.0 * s * (1.0 - s)) + 1.5 * s;
      path.push_back({x, y, 0.3 + 2.6 * std::pow(std::sin(kPi * s), 0.7)});
    }
  } else {
    for (int i = 0; i <= 10; ++i) path.push_back({-4.0 + 10.8 * i, 49.5, 2.3});
  }
  const double total = curved ? 88.0 : 108.0;
  ForPath(path, [&](int x, int y, const PathSample& p) {
    if (x < 0 || x >= n || y < 0 || y >= n) return;
    const double along = p.s / total;
    const float side = p.distance / p.radius, cov = p.coverage;
    const float press = static_cast<float>(curved ? 0.55 + 0.45 * std::sin(kPi * along) : 0.93 - 0.06 * std::sin(7.0 * along));
    // The lead is pressed harder at the stroke's centre line than at its sides.
    const float core = 1.0f - 0.35f * side * side;
    dark.At(x, y) = Layer(dark.At(x, y), 0.92f * ToothDeposit(cov, press * core, tooth.At(x, y)));
  });
  Plane grey(n, n);
  for (std::size_t i = 0; i < grey.v.size(); ++i) grey.v[i] = 255.0f - 225.0f * dark.v[i];
  return GreyPicture(grey);
}

// ---------------------------------------------------------------------------------------------
// Oil-pastel stroke: one broad, waxy stroke whose edges fray and where the paper's tooth shows
// through as white specks, on pure white.

Bitmap PastelStroke() {
  const int n = pictures::PastelStroke.width;
  const Plane tooth = PaperTooth(n, n, 505u);
  const Plane fray = FractalNoise(n, n, 12, 12, 4, 0.55f, 506u);
  Plane dark(n, n, 0.0f);
  std::vector<PathPoint> path;
  for (int i = 0; i <= 40; ++i) {
    const double s = i / 40.0;
    path.push_back({92.0 + 316.0 * s, 288.0 - 78.0 * s - 34.0 * std::sin(kPi * s), 78.0});
  }
  double total = 0.0;
  for (std::size_t i = 1; i < path.size(); ++i) total += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
  ForPath(path, [&](int x, int y, const PathSample& p) {
    if (x < 0 || x >= n || y < 0 || y >= n) return;
    const double s = p.s, along = s / total, side = p.offset / p.radius;
    // Half width along the stroke: full in the middle, narrower where it was lifted.
    const double half = 58.0 - 10.0 * along + 5.0 * fray.At(x, y);
    const double dist = p.distance;
    const float inside = SmoothStep(static_cast<float>(half + 1.5), static_cast<float>(half - 1.5), static_cast<float>(dist));
    if (inside <= 0.0f) return;
    const double streak = GradientNoise(s / 55.0, (side + 1.0) * 9.0, 64, 64, 507u);
    float press = static_cast<float>(1.02 - 0.3 * along + 0.16 * streak - 0.4 * std::pow(dist / half, 3.0));
    press = Clamp01(press);
    dark.At(x, y) = std::max(dark.At(x, y), ToothDeposit(inside, press, tooth.At(x, y)));
  });
  Plane grey(n, n);
  for (std::size_t i = 0; i < grey.v.size(); ++i) grey.v[i] = dark.v[i] > 0.0f ? 255.0f - 205.0f * dark.v[i] : 255.0f;
  return GreyPicture(grey);
}

}  // namespace

Bitmap DrawPencilTexture() { return PencilTexture(); }
Bitmap DrawHatchTiles() { return HatchTiles(); }
Bitmap DrawPencilShadings() { return PencilShadings(); }
Bitmap DrawPencilStroke() { return PencilStrokeSprite(false); }
Bitmap DrawPencilStroke2() { return PencilStrokeSprite(true); }
Bitmap DrawPastelStroke() { return PastelStroke(); }

}  // namespace limnara::picturegen
