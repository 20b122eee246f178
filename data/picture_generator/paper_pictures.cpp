// Surfaces: the ten paper tiles, the old paper, and the watercolour and impasto textures. All
// of them are drawn on a torus so they repeat without a seam where their readers repeat them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/program_pictures.h"
#include "media.h"
#include "picture_generator.h"

namespace limnara::picturegen {
namespace {

constexpr double kPi = 3.14159265358979323846;

double Frac(double v) { return v - std::floor(v); }

// Light falls from the upper left: the slope of a height map towards it.
Plane Emboss(const Plane& h) {
  Plane out(h.width, h.height);
  for (int y = 0; y < h.height; ++y)
    for (int x = 0; x < h.width; ++x)
      out.At(x, y) = (h.Wrap(x - 1, y - 1) - h.Wrap(x + 1, y + 1)) +
                     0.5f * (h.Wrap(x - 1, y) - h.Wrap(x + 1, y) + h.Wrap(x, y - 1) - h.Wrap(x, y + 1));
  return out;
}

// relief and tone, each brought to deviation 1, mixed and set around grey 128.
Plane Mix(const Plane& relief, double reliefShare, const Plane* tone, double toneShare, double deviation) {
  Plane r = relief;
  Normalise(r, 0.0, 1.0);
  Plane t;
  if (tone) {
    t = *tone;
    Normalise(t, 0.0, 1.0);
  }
  Plane out(r.width, r.height);
  for (std::size_t i = 0; i < out.v.size(); ++i)
    out.v[i] = static_cast<float>(reliefShare * r.v[i] + (tone ? toneShare * t.v[i] : 0.0));
  Normalise(out, 128.0, deviation);
  return out;
}

// Short, slightly bent fibres on a torus; each adds height (or tone) along its length.
void AddFibres(Plane& p, int count, double minLength, double maxLength, double minRadius, double maxRadius,
               double minAmount, double maxAmount, double curl, std::uint64_t seed) {
  Rng rng(seed);
  for (int i = 0; i < count; ++i) {
    const double x = rng.Range(0.0, p.width), y = rng.Range(0.0, p.height);
    const double angle = rng.Range(0.0, 2.0 * kPi);
    double turn = rng.Range(-curl, curl);
    const double length = rng.Range(minLength, maxLength), radius = rng.Range(minRadius, maxRadius);
    const float amount = static_cast<float>(rng.Range(minAmount, maxAmount));
    double px = x, py = y, a = angle;
    for (double s = 0.0; s < length; s += 3.0) {
      a += turn;
      turn = std::clamp(turn + rng.Range(-0.5, 0.5) * curl, -2.0 * curl, 2.0 * curl);
      const double nx = px + 3.0 * std::cos(a), ny = py + 3.0 * std::sin(a);
      ForCapsule(px, py, radius, nx, ny, radius, [&](int cx, int cy, float cov, float) {
        p.Wrap(cx, cy) += amount * cov * 0.5f;
      });
      px = nx;
      py = ny;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Paper tiles, 256 x 256, grey 128 where the paper is flat.

Plane FineDrawingPaper(int n) {
  Plane h = FractalNoise(n, n, 64, 64, 2, 0.5f, 1001u);
  AddFibres(h, 500, 6, 18, 0.35, 0.6, 0.6, 1.2, 0.1, 1002u);
  const Plane tone = FractalNoise(n, n, 8, 8, 4, 0.5f, 1003u);
  return Mix(Emboss(h), 1.0, &tone, 0.25, 10.0);
}

Plane Domes(int n, int cells, std::uint32_t seed, double power) {
  Plane f1, f2;
  CellNoise(n, n, cells, cells, seed, f1, f2);
  const double cell = static_cast<double>(n) / cells;
  Plane h(n, n);
  for (std::size_t i = 0; i < h.v.size(); ++i)
    h.v[i] = static_cast<float>(std::pow(std::max(0.0, 1.0 - f1.v[i] / (1.2 * cell)), power));
  return h;
}

Plane ColdPressedPaper(int n) {
  Plane h = Domes(n, 28, 1011u, 0.8);
  const Plane fine = FractalNoise(n, n, 32, 32, 3, 0.55f, 1012u);
  for (std::size_t i = 0; i < h.v.size(); ++i) h.v[i] += 0.25f * fine.v[i];
  Blur(h, 1, true);
  const Plane tone = FractalNoise(n, n, 4, 4, 4, 0.5f, 1013u);
  return Mix(Emboss(h), 1.0, &tone, 0.2, 12.0);
}

Plane RoughWatercolourPaper(int n) {
  Plane h = Domes(n, 12, 1021u, 0.6);
  const Plane medium = Domes(n, 32, 1022u, 1.0);
  const Plane fine = FractalNoise(n, n, 32, 32, 3, 0.6f, 1023u);
  for (std::size_t i = 0; i < h.v.size(); ++i) h.v[i] = 1.6f * h.v[i] + 0.5f * medium.v[i] + 0.12f * fine.v[i];
  Blur(h, 1, true);
  return Mix(Emboss(h), 1.0, nullptr, 0.0, 16.0);
}

Plane LaidPaper(int n) {
  // Fine laid lines across, every four pixels, and a chain line every 64 columns.
  const Plane wobble = FractalNoise(n, n, 4, 4, 3, 0.5f, 1031u);
  Plane h(n, n), tone(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double laid = std::sin(2.0 * kPi * (y + 0.6 * wobble.At(x, y)) / 4.0);
      const double chainDist = std::abs(Frac((x + 1.5 * wobble.At(x, y)) / 64.0) - 0.5) * 64.0;
      const double chain = std::exp(-chainDist * chainDist / 2.0);
      h.At(x, y) = static_cast<float>(0.6 * laid + 1.2 * chain);
      tone.At(x, y) = static_cast<float>(-chain + 0.3 * laid);
    }
  AddFibres(h, 350, 6, 20, 0.35, 0.6, 0.4, 0.9, 0.1, 1032u);
  const Plane mottle = FractalNoise(n, n, 8, 8, 4, 0.5f, 1033u);
  for (std::size_t i = 0; i < tone.v.size(); ++i) tone.v[i] += 0.6f * mottle.v[i];
  return Mix(Emboss(h), 1.0, &tone, 0.45, 11.0);
}

// A plain weave: threads threads each way, each one passing over and under in turn.
Plane Weave(int n, int threads, double irregular, std::uint32_t seed, Plane& gaps) {
  const Plane du = FractalNoise(n, n, 2, 16, 3, 0.5f, seed);
  const Plane dv = FractalNoise(n, n, 16, 2, 3, 0.5f, seed + 1u);
  const Plane thick = FractalNoise(n, n, threads, threads, 1, 0.5f, seed + 2u);
  Plane h(n, n);
  gaps = Plane(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double u = static_cast<double>(x) * threads / n + irregular * du.At(x, y);
      const double v = static_cast<double>(y) * threads / n + irregular * dv.At(x, y);
      const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
      const double fu = Frac(u), fv = Frac(v);
      const bool warpOver = ((i + j) & 1) == 0;
      const double warpCross = std::sin(kPi * fu), weftCross = std::sin(kPi * fv);
      // Along its length a thread rises where it passes over and dips where it goes under.
      const double warp = warpCross * (0.65 + (warpOver ? 0.35 : -0.35) * std::sin(kPi * fv));
      const double weft = weftCross * (0.65 + (warpOver ? -0.35 : 0.35) * std::sin(kPi * fu));
      h.At(x, y) = static_cast<float>(std::max(warp, weft) * (1.0 + 0.15 * thick.At(x, y)));
      gaps.At(x, y) = static_cast<float>(std::max(warpCross, weftCross));
    }
  return h;
}

Plane Canvas(int n) {
  Plane gaps;
  Plane h = Weave(n, 32, 0.06, 1041u, gaps);
  return Mix(Emboss(h), 1.0, &gaps, 0.6, 14.0);
}

Plane Linen(int n) {
  Plane gaps;
  Plane h = Weave(n, 48, 0.18, 1051u, gaps);
  // Slubs: threads thicken here and there.
  const Plane slub = FractalNoise(n, n, 2, 24, 2, 0.5f, 1052u);
  for (std::size_t i = 0; i < h.v.size(); ++i) h.v[i] *= 1.0f + 0.25f * std::max(0.0f, slub.v[i]);
  return Mix(Emboss(h), 1.0, &gaps, 0.45, 12.0);
}

Plane HandmadePaper(int n) {
  // Lumps of pulp with short, curling fibres pressed into them.
  Plane h = FractalNoise(n, n, 16, 16, 4, 0.6f, 1061u);
  AddFibres(h, 1200, 8, 30, 0.3, 0.6, 0.9, 1.7, 0.25, 1062u);
  Plane tone = FractalNoise(n, n, 6, 6, 5, 0.55f, 1063u);
  AddFibres(tone, 160, 8, 24, 0.35, 0.6, -2.5, -1.2, 0.3, 1064u);
  return Mix(Emboss(h), 1.0, &tone, 0.45, 12.0);
}

Plane PastelPaper(int n) {
  // Dimples in a honeycomb, as the felt of the paper machine leaves them.
  Plane f1, f2;
  CellNoise(n, n, 40, 40, 1071u, f1, f2);
  Plane h(n, n);
  for (std::size_t i = 0; i < h.v.size(); ++i) h.v[i] = std::min(f2.v[i] - f1.v[i], 3.0f);
  Blur(h, 1, true);
  const Plane fine = FractalNoise(n, n, 64, 64, 1, 0.5f, 1072u);
  for (std::size_t i = 0; i < h.v.size(); ++i) h.v[i] += 0.2f * fine.v[i];
  return Mix(Emboss(h), 1.0, nullptr, 0.0, 11.0);
}

Plane CrumpledPaper(int n) {
  // Flat facets between sharp creases, at two scales.
  Plane a1, a2, b1, b2;
  CellNoise(n, n, 5, 5, 1081u, a1, a2);
  CellNoise(n, n, 11, 11, 1082u, b1, b2);
  Plane h(n, n);
  for (std::size_t i = 0; i < h.v.size(); ++i) {
    const float big = std::min(a2.v[i] - a1.v[i], 30.0f) / 30.0f;
    const float small = std::min(b2.v[i] - b1.v[i], 14.0f) / 14.0f;
    h.v[i] = 2.0f * std::sqrt(big) + 0.8f * std::sqrt(small);
  }
  const Plane fine = FractalNoise(n, n, 48, 48, 2, 0.5f, 1083u);
  for (std::size_t i = 0; i < h.v.size(); ++i) h.v[i] += 0.04f * fine.v[i];
  return Mix(Emboss(h), 1.0, nullptr, 0.0, 13.0);
}

// Parchment: mottled tone with a little colour, fine grain on top.
void Parchment(int n, Plane& red, Plane& green, Plane& blue) {
  Plane mottle = FractalNoise(n, n, 6, 6, 6, 0.6f, 1091u);
  Plane warm = FractalNoise(n, n, 3, 3, 4, 0.5f, 1092u);
  Plane h = FractalNoise(n, n, 48, 48, 2, 0.5f, 1093u);
  AddFibres(h, 400, 6, 22, 0.35, 0.6, 0.5, 1.0, 0.2, 1094u);
  const Plane relief = Emboss(h);
  const Plane grey = Mix(relief, 1.0, &mottle, 0.8, 12.0);
  Normalise(warm, 0.0, 1.0);
  red = Plane(n, n);
  green = Plane(n, n);
  blue = Plane(n, n);
  for (std::size_t i = 0; i < grey.v.size(); ++i) {
    red.v[i] = grey.v[i] - 1.5f * warm.v[i];
    green.v[i] = grey.v[i];
    blue.v[i] = grey.v[i] + 2.0f * warm.v[i];
  }
}

Bitmap PaperTiles() {
  constexpr int n = 256;
  Plane sheetR(pictures::PaperTiles.width, pictures::PaperTiles.height);
  Plane sheetG = sheetR, sheetB = sheetR;
  for (int k = 0; k < 10; ++k) {
    Plane r, g, b;
    switch (k) {
      case 0: r = FineDrawingPaper(n); break;
      case 1: r = ColdPressedPaper(n); break;
      case 2: r = RoughWatercolourPaper(n); break;
      case 3: r = LaidPaper(n); break;
      case 4: r = Canvas(n); break;
      case 5: r = Linen(n); break;
      case 6: r = HandmadePaper(n); break;
      case 7: r = PastelPaper(n); break;
      case 8: r = CrumpledPaper(n); break;
      default: Parchment(n, r, g, b); break;
    }
    if (g.v.empty()) g = b = r;
    const int ox = (k % 5) * n, oy = (k / 5) * n;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        sheetR.At(ox + x, oy + y) = r.At(x, y);
        sheetG.At(ox + x, oy + y) = g.At(x, y);
        sheetB.At(ox + x, oy + y) = b.At(x, y);
      }
  }
  return ColourPicture(sheetR, sheetG, sheetB, sheetR.width, sheetR.height);
}

// ---------------------------------------------------------------------------------------------
// Old paper. The vintage effect repeats it every width - 1 columns and height - 1 rows, so it
// is drawn on a torus of that size and its last column and row repeat the first.

// A soft round spot of the given radius, added to the plane on the torus.
void AddSpot(Plane& p, double cx, double cy, double radius, float amount) {
  const int r = static_cast<int>(std::ceil(radius * 2.5));
  for (int y = -r; y <= r; ++y)
    for (int x = -r; x <= r; ++x) {
      const double d = std::hypot(x + std::floor(cx) - cx, y + std::floor(cy) - cy) / radius;
      if (d > 2.5) continue;
      // A dark core with a faint halo, as mould leaves it.
      const double core = d < 1.0 ? 1.0 - 0.3 * d * d : 0.7 * std::exp(-(d - 1.0) * 6.0);
      const double halo = 0.12 * std::exp(-(d - 1.6) * (d - 1.6) * 4.0);
      p.Wrap(static_cast<int>(std::floor(cx)) + x, static_cast<int>(std::floor(cy)) + y) +=
          static_cast<float>(amount * (core + halo));
    }
}

Bitmap OldPaper() {
  const int w = pictures::OldPaper.width - 1, h = pictures::OldPaper.height - 1;
  Rng rng(0x01D9A9E5ull);
  // Stain: how much the paper has browned, 0 clean to 1 dark brown.
  Plane stain(w, h, 0.0f);
  Plane mottle = FractalNoise(w, h, 6, 4, 7, 0.55f, 2001u);
  Plane fine = FractalNoise(w, h, 181, 128, 2, 0.5f, 2002u);
  for (std::size_t i = 0; i < stain.v.size(); ++i) stain.v[i] = 0.05f * mottle.v[i] + 0.012f * fine.v[i];

  // Water stains: irregular patches, a little darker inside, with a brown tide line.
  const Plane wobble = FractalNoise(w, h, 7, 5, 4, 0.45f, 2003u);
  for (int i = 0; i < 5; ++i) {
    const double cx = rng.Range(0.0, w), cy = rng.Range(0.0, h);
    const double radius = rng.Range(70.0, 210.0);
    const int r = static_cast<int>(radius * 1.4);
    for (int y = -r; y <= r; ++y)
      for (int x = -r; x <= r; ++x) {
        const int px = static_cast<int>(cx) + x, py = static_cast<int>(cy) + y;
        const double d = std::hypot(x, y) / radius + 0.13 * wobble.Wrap(px, py);
        const double inside = d < 1.0 ? 0.03 + 0.03 * d : 0.0;
        const double tide = 0.16 * std::exp(-(d - 1.0) * (d - 1.0) / 0.0006);
        stain.Wrap(px, py) += static_cast<float>(inside + tide);
      }
  }
  // Foxing: clusters of small rust-brown spots.
  for (int c = 0; c < 14; ++c) {
    const double cx = rng.Range(0.0, w), cy = rng.Range(0.0, h), spread = rng.Range(20.0, 90.0);
    const int spots = 2 + rng.Below(9);
    for (int s = 0; s < spots; ++s)
      AddSpot(stain, cx + rng.Normal() * spread, cy + rng.Normal() * spread, rng.Range(1.2, 9.0),
              static_cast<float>(rng.Range(0.15, 0.45)));
  }
  // Dust and specks.
  for (int s = 0; s < 500; ++s)
    AddSpot(stain, rng.Range(0.0, w), rng.Range(0.0, h), rng.Range(0.4, 1.3), static_cast<float>(rng.Range(0.2, 0.6)));

  // Fibres of the pulp, lighter and darker ones, and the two folds of a letter.
  Plane fibres(w, h, 0.0f);
  AddFibres(fibres, 5000, 10, 50, 0.35, 0.7, -0.25, 0.35, 0.12, 2004u);
  Plane fold(w, h, 0.0f);
  const Plane foldWobble = FractalNoise(w, h, 8, 8, 3, 0.5f, 2005u);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dy = y - h * 0.52 + 2.0 * foldWobble.At(x, y);
      const double dx = x - w * 0.47 + 2.0 * foldWobble.At(x, y);
      // A dark crease with a lighter shoulder on one side, and grime worked into it.
      auto crease = [](double d) { return 0.5 * std::exp(-d * d / 1.5) - 0.12 * std::exp(-(d - 3.5) * (d - 3.5) / 4.0); };
      fold.At(x, y) = static_cast<float>(crease(dy) + crease(dx));
      stain.At(x, y) += static_cast<float>(0.05 * (std::exp(-dy * dy / 60.0) + std::exp(-dx * dx / 60.0)));
    }

  Plane red(w, h), green(w, h), blue(w, h);
  for (std::size_t i = 0; i < red.v.size(); ++i) {
    const float s = std::clamp(stain.v[i], -0.2f, 1.0f);
    const float light = 1.0f - 0.45f * fold.v[i] + fibres.v[i] * 0.12f;
    // Clean paper is a light cream; browning takes blue first, then green.
    red.v[i] = (206.0f - 150.0f * s) * light;
    green.v[i] = (190.0f - 185.0f * s) * light;
    blue.v[i] = (154.0f - 190.0f * s) * light;
  }
  // The vintage effect takes red 190 for untouched paper: keep the mean there.
  const double shift = 190.0 - red.Mean();
  for (std::size_t i = 0; i < red.v.size(); ++i) {
    red.v[i] += static_cast<float>(shift);
    green.v[i] += static_cast<float>(shift);
    blue.v[i] += static_cast<float>(shift);
  }
  return ColourPicture(red, green, blue, pictures::OldPaper.width, pictures::OldPaper.height);
}

// ---------------------------------------------------------------------------------------------
// Watercolour: a grey wash on cold-pressed paper, with pigment settled in the paper's hollows,
// blooms where water ran back into drying paint, and dark rims where washes dried. The
// paintings read it modulo 1023 and 767, so it is drawn on that torus.

// Pigment that gathers at the edge of a drying wash: a sharp rim at level, fading back into
// the wash (values below level) over about fade.
double Rim(double value, double level, double fade) {
  return value < level ? std::exp(-(level - value) / fade) : std::exp(-(value - level) / 0.006);
}

Bitmap WatercolorTexture() {
  const int w = pictures::WatercolorTexture.width - 1, h = pictures::WatercolorTexture.height - 1;
  Plane f1, f2;
  CellNoise(w, h, 120, 90, 3001u, f1, f2);
  Plane paper(w, h);
  const double cell = static_cast<double>(w) / 120;
  const Plane grain = FractalNoise(w, h, 341, 256, 1, 0.5f, 3002u);
  for (std::size_t i = 0; i < paper.v.size(); ++i)
    paper.v[i] = static_cast<float>(std::pow(std::max(0.0, 1.0 - f1.v[i] / (1.2 * cell)), 0.8) + 0.2 * grain.v[i]);
  Blur(paper, 1, true);
  const Plane relief = Emboss(paper);

  const Plane wash = FractalNoise(w, h, 6, 4, 6, 0.55f, 3003u);
  const Plane bloom = FractalNoise(w, h, 9, 7, 5, 0.5f, 3004u);
  const Plane edges = FractalNoise(w, h, 4, 3, 5, 0.55f, 3005u);
  const Plane speck = FractalNoise(w, h, 341, 256, 1, 0.5f, 3006u);
  Plane grey(w, h);
  for (std::size_t i = 0; i < grey.v.size(); ++i) {
    double pigment = 0.42 + 0.1 * wash.v[i];
    // Dried wash edges: a hard, dark rim along the level lines of the wash.
    const double e = edges.v[i];
    pigment += 0.15 * Rim(e, 0.3, 0.05) + 0.1 * Rim(e, -0.8, 0.05);
    pigment -= e > 0.3 ? 0.06 : 0.0;
    // Blooms: pale centres with a cauliflower edge of pushed-out pigment.
    const double b = bloom.v[i];
    if (b > 1.1) pigment -= 0.12 * std::min(1.0, (b - 1.1) * 4.0);
    pigment += 0.13 * Rim(-b, -1.1, 0.04);
    // Granulation: pigment sits in the hollows of the paper.
    pigment *= 1.0 + 0.3 * (0.5 - paper.v[i]) + 0.05 * speck.v[i];
    grey.v[i] = static_cast<float>(250.0 - 200.0 * pigment + 6.0 * relief.v[i]);
  }
  return GreyPicture(grey, pictures::WatercolorTexture.width, pictures::WatercolorTexture.height);
}

// ---------------------------------------------------------------------------------------------
// Impasto: thick oil paint laid in overlapping strokes, seen under a light from the upper
// left. Each stroke is a slab of paint ploughed by bristles, with ridges squeezed out along its
// sides and a heap where the brush left it; later strokes cover earlier ones.

Bitmap ImpastoTexture() {
  const int w = pictures::ImpastoTexture.width - 1, h = pictures::ImpastoTexture.height - 1;
  Rng rng(0x1A9A5700ull);
  const Plane flow = FractalNoise(w, h, 3, 2, 3, 0.5f, 4001u);
  Plane height(w, h, 0.0f);
  for (int i = 0; i < 520; ++i) {
    const double cx = rng.Range(0.0, w), cy = rng.Range(0.0, h);
    const double angle = 1.3 * flow.Wrap(static_cast<int>(cx), static_cast<int>(cy)) + rng.Range(-0.25, 0.25);
    const double length = rng.Range(70.0, 200.0), width = rng.Range(26.0, 60.0);
    const double thickness = rng.Range(0.6, 1.4), bend = rng.Range(-10.0, 10.0);
    const double bristles = rng.Range(2.5, 5.0);  // pixels between bristle grooves
    const std::uint32_t grooveSeed = static_cast<std::uint32_t>(rng.Next());
    const double ux = std::cos(angle), uy = std::sin(angle);
    const int reach = static_cast<int>(length * 0.5 + width + std::abs(bend)) + 2;
    for (int dy = -reach; dy <= reach; ++dy)
      for (int dx = -reach; dx <= reach; ++dx) {
        const double along = dx * ux + dy * uy;          // -length/2 .. length/2
        double across = -dx * uy + dy * ux;              // -width/2 .. width/2
        const double s = along / length + 0.5;           // 0 .. 1
        across -= bend * (4.0 * s * (1.0 - s) - 0.5);
        if (s < -0.05 || s > 1.08) continue;
        // The slab narrows where the brush first touched and where it lifted.
        const double half = 0.5 * width * std::min(1.0, 0.55 + 2.0 * s) * std::min(1.0, 0.5 + 4.0 * (1.08 - s));
        const double q = std::abs(across) / half;
        if (q >= 1.15) continue;
        const double cover = std::clamp((1.15 - q) * 5.0, 0.0, 1.0) * std::clamp((s + 0.05) * 12.0, 0.0, 1.0);
        const double groove = GradientNoise(s * 3.0, (across + width) / bristles, 64, 4096, grooveSeed);
        double top = thickness * (0.55 + 0.2 * groove);
        top += 0.35 * thickness * std::exp(-(q - 0.95) * (q - 0.95) / 0.01);  // side ridges
        top += 0.45 * thickness * std::exp(-(s - 0.97) * (s - 0.97) / 0.003); // heap at the end
        float& v = height.Wrap(static_cast<int>(cx) + dx, static_cast<int>(cy) + dy);
        v = static_cast<float>(v * (1.0 - cover) + (0.25 * v + top) * cover);
      }
  }
  Blur(height, 1, true);
  // Diffuse light and a little gloss, light from the upper left.
  const double lx = -0.55, ly = -0.55, lz = 0.63;
  Plane grey(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double gx = (height.Wrap(x + 1, y) - height.Wrap(x - 1, y)) * 3.5;
      const double gy = (height.Wrap(x, y + 1) - height.Wrap(x, y - 1)) * 3.5;
      const double n = std::sqrt(gx * gx + gy * gy + 1.0);
      const double diffuse = (-gx * lx - gy * ly + lz) / n;
      const double halfway = (-gx * lx - gy * ly + (lz + 1.0)) / (n * std::sqrt(lx * lx + ly * ly + (lz + 1.0) * (lz + 1.0)));
      const double gloss = std::pow(std::max(0.0, halfway), 40.0);
      grey.At(x, y) = static_cast<float>(35.0 + 160.0 * std::max(0.0, diffuse) + 40.0 * gloss);
    }
  return GreyPicture(grey, pictures::ImpastoTexture.width, pictures::ImpastoTexture.height);
}

}  // namespace

Bitmap DrawPaperTiles() { return PaperTiles(); }
Bitmap DrawOldPaper() { return OldPaper(); }
Bitmap DrawWatercolorTexture() { return WatercolorTexture(); }
Bitmap DrawImpastoTexture() { return ImpastoTexture(); }

}  // namespace limnara::picturegen
