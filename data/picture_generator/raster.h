#pragma once
// The drawing toolkit of the picture generator: float planes, a seeded generator of its own,
// periodic noise, blurs and stroke rasterising. Everything here is deterministic: the same
// seed gives the same planes on every run, whatever ran before.
#include <cstdint>
#include <vector>

#include "gfx/bitmap.h"

namespace limnara::picturegen {

// SplitMix64: small, fast, and independent of the program-wide generator.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  double Uniform();                          // [0, 1)
  double Range(double lo, double hi);        // [lo, hi)
  int Below(int n);                          // [0, n), 0 when n <= 0
  double Normal();                           // mean 0, deviation 1
  bool Chance(double p) { return Uniform() < p; }

 private:
  std::uint64_t state_;
};

// One float channel. Planes that stand for a tiling picture are drawn on a torus: Wrap reads
// and every wrapped drawing routine take coordinates modulo the plane's size.
struct Plane {
  int width = 0;
  int height = 0;
  std::vector<float> v;

  Plane() = default;
  Plane(int w, int h, float fill = 0.0f);
  float& At(int x, int y) { return v[static_cast<std::size_t>(y) * width + x]; }
  float At(int x, int y) const { return v[static_cast<std::size_t>(y) * width + x]; }
  float& Wrap(int x, int y);
  float Wrap(int x, int y) const;
  float Clamped(int x, int y) const;
  // Bilinear read at a real position, wrapping around the edges.
  float SampleWrap(double x, double y) const;
  double Mean() const;
  double Deviation() const;
  void Fill(float value);
};

// Lattice gradient noise with periodX x periodY cells over one period of (u, v) in [0, periodX)
// x [0, periodY); about -1..1.
float GradientNoise(double u, double v, int periodX, int periodY, std::uint32_t seed);

// Gradient noise over a plane of w x h pixels that repeats every w columns and h rows: the
// coarsest octave has cellsX x cellsY cells, each octave doubles both and weighs gain times
// the one before. The result is rescaled to deviation 1 around 0.
Plane FractalNoise(int w, int h, int cellsX, int cellsY, int octaves, float gain, std::uint32_t seed);

// Worley-style cell noise on a torus of w x h: one jittered point per cell of a cellsX x cellsY
// grid; f1 and f2 receive the distances to the nearest and second-nearest point, in pixels.
void CellNoise(int w, int h, int cellsX, int cellsY, std::uint32_t seed, Plane& f1, Plane& f2);

// Independent uniform values 0..1 per pixel.
Plane WhiteNoise(int w, int h, std::uint64_t seed);

// Three box passes of the given radius: close to a Gaussian. wrap chooses a torus, else the
// edge pixels repeat.
void Blur(Plane& p, int radius, bool wrap);
void BoxBlurRows(Plane& p, int radius, bool wrap);
void BoxBlurColumns(Plane& p, int radius, bool wrap);

// Rescales the plane to the given mean and deviation.
void Normalise(Plane& p, double mean, double deviation);
// Maps values so that mean becomes target: v := 1 - (1 - v)^g with g found by bisection; the
// plane holds darkness 0..1.
double DarknessGamma(const std::vector<float>& values, double targetMean);
float ApplyDarknessGamma(float v, double gamma);

inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
float SmoothStep(float e0, float e1, float x);

// A tapering stroke segment: calls plot(x, y, coverage, t) for every pixel the capsule from
// (x0, y0) radius r0 to (x1, y1) radius r1 covers, coverage 0..1 anti-aliased and t the
// position along the segment 0..1. With wrap the pixel coordinates are reduced modulo the
// plane size by the caller's plot; here they come as they are.
template <class Plot>
void ForCapsule(double x0, double y0, double r0, double x1, double y1, double r1, Plot&& plot);

// A path sampled as a polyline with a radius per point; calls plot(x, y, sample) for each
// covered pixel.
struct PathPoint {
  double x, y, r;
};
struct PathSample {
  float coverage;  // 0..1, anti-aliased at the rim
  float s;         // arc length from the start to the nearest point of the path
  float offset;    // signed distance across the path's line, in pixels (straight beyond the ends)
  float distance;  // distance from the path, in pixels
  float radius;    // the path's radius there
};
template <class Plot>
void ForPath(const std::vector<PathPoint>& path, Plot&& plot);

// 24-bit grey picture from a plane of grey levels 0..255 (rounded, clamped). With tileW and
// tileH the plane is a torus of that size repeated to fill w x h.
Bitmap GreyPicture(const Plane& grey, int w, int h);
Bitmap GreyPicture(const Plane& grey);
// 24-bit colour picture from three planes of levels (red, green, blue), repeated as above.
Bitmap ColourPicture(const Plane& red, const Plane& green, const Plane& blue, int w, int h);
// 32-bit black picture whose alpha is the plane (0..255).
Bitmap AlphaPicture(const Plane& alpha);

// Box-averaged reduction of any picture to fit w x h (keeps 24 or 32 bits).
Bitmap Reduce(const Bitmap& src, int w, int h);

}  // namespace limnara::picturegen

#include "raster_inline.h"
