/*
 * Supplies the numeric groundwork for the drawn pictures: seeded random numbers, tileable noise,
 * blurs, tone curves and the final conversion to bitmaps. Drawing code typically fills a Plane of
 * floats, brings it to the wanted spread or mean with Normalise or the darkness gamma, and hands
 * it to GreyPicture or ColourPicture, which round to bytes last. Rng advances its state with each
 * draw, so inserting or reordering draws changes everything drawn after them. The lattice noise
 * instead hashes coordinates with a seed, so its samples can be taken in any order.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>

namespace limnara::picturegen {

// SplitMix64: the state steps by an odd constant, so it passes through all 2^64 values before
// repeating, and the shifts and multiplications scramble a copy of it.
std::uint64_t Rng::Next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, and scales by 2^-53, so the result can
// be 0 but never 1.
double Rng::Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

double Rng::Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }

// For n <= 0 the answer is 0 and no draw is consumed, so the sequence does not advance.
int Rng::Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

// Using 1 - Uniform() shifts the range to (0, 1], which keeps zero out of the logarithm.
double Rng::Normal() {
  // Box-Muller; the second value is dropped so every call consumes the same two draws.
  const double u1 = 1.0 - Uniform();
  const double u2 = Uniform();
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

Plane::Plane(int w, int h, float fill) : width(w), height(h), v(static_cast<std::size_t>(w) * h, fill) {}

// The % operator keeps the sign of a, so negative remainders are lifted: with m = 100, -1 becomes
// 99. Needs m > 0.
static int Mod(int a, int m) {
  const int r = a % m;
  return r < 0 ? r + m : r;
}

float& Plane::Wrap(int x, int y) { return At(Mod(x, width), Mod(y, height)); }
float Plane::Wrap(int x, int y) const { return At(Mod(x, width), Mod(y, height)); }

float Plane::Clamped(int x, int y) const {
  return At(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1));
}

float Plane::SampleWrap(double x, double y) const {
  const double fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const float tx = static_cast<float>(x - fx), ty = static_cast<float>(y - fy);
  const float a = Wrap(ix, iy), b = Wrap(ix + 1, iy), c = Wrap(ix, iy + 1), d = Wrap(ix + 1, iy + 1);
  return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty;
}

double Plane::Mean() const {
  double sum = 0.0;
  for (float f : v) sum += f;
  return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}

double Plane::Deviation() const {
  const double m = Mean();
  double sum = 0.0;
  for (float f : v) sum += (f - m) * (f - m);
  return v.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(v.size()));
}

void Plane::Fill(float value) { std::fill(v.begin(), v.end(), value); }

static std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
  std::uint32_t h = seed * 0x27D4EB2Du ^ x * 0x85EBCA6Bu ^ y * 0xC2B2AE35u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// Sixteen unit directions, so the noise needs no trigonometry per sample.
static const float kGradients[16][2] = {
    {1.0f, 0.0f},         {0.92388f, 0.382683f},  {0.707107f, 0.707107f},   {0.382683f, 0.92388f},
    {0.0f, 1.0f},         {-0.382683f, 0.92388f}, {-0.707107f, 0.707107f},  {-0.92388f, 0.382683f},
    {-1.0f, 0.0f},        {-0.92388f, -0.382683f}, {-0.707107f, -0.707107f}, {-0.382683f, -0.92388f},
    {0.0f, -1.0f},        {0.382683f, -0.92388f}, {0.707107f, -0.707107f},  {0.92388f, -0.382683f}};

// Quintic ease whose slope and curvature are both zero at 0 and 1, so neighbouring noise cells
// join without visible creases.
static float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// The periods count lattice cells, not pixels. Corner indices wrap before hashing, so with periodX
// = 4 a sample at u = 3.25 blends corners 3 and 0 and the noise tiles. The result is 0 at every
// lattice point, and the final factor stretches the range to about -1..1.
float GradientNoise(double u, double v, int periodX, int periodY, std::uint32_t seed) {
  const double fu = std::floor(u), fv = std::floor(v);
  const int iu = static_cast<int>(fu), iv = static_cast<int>(fv);
  const float tu = static_cast<float>(u - fu), tv = static_cast<float>(v - fv);
  auto corner = [&](int cx, int cy, float dx, float dy) {
    const std::uint32_t h = Hash(static_cast<std::uint32_t>(Mod(cx, periodX)),
                                 static_cast<std::uint32_t>(Mod(cy, periodY)), seed) >> 28;
    return kGradients[h][0] * dx + kGradients[h][1] * dy;
  };
  const float n00 = corner(iu, iv, tu, tv);
  const float n10 = corner(iu + 1, iv, tu - 1.0f, tv);
  const float n01 = corner(iu, iv + 1, tu, tv - 1.0f);
  const float n11 = corner(iu + 1, iv + 1, tu - 1.0f, tv - 1.0f);
  const float fx = Fade(tu), fy = Fade(tv);
  const float a = n00 + (n10 - n00) * fx;
  const float b = n01 + (n11 - n01) * fx;
  return 1.4142f * (a + (b - a) * fy);
}

Plane FractalNoise(int w, int h, int cellsX, int cellsY, int octaves, float gain, std::uint32_t seed) {
  Plane p(w, h, 0.0f);
  float amplitude = 1.0f;
  for (int o = 0; o < octaves; ++o) {
    // Cells double per octave, e.g. 12, 24, 48, 96, and always span the plane a whole number of
    // times, so every octave tiles.
    const int px = cellsX << o, py = cellsY << o;
    const double sx = static_cast<double>(px) / w, sy = static_cast<double>(py) / h;
    const std::uint32_t octaveSeed = seed * 31u + static_cast<std::uint32_t>(o) * 7919u + 1u;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) p.At(x, y) += amplitude * GradientNoise(x * sx, y * sy, px, py, octaveSeed);
    amplitude *= gain;
  }
  // Fixes the deviation at 1 whatever the octaves and gain, so single values can lie outside
  // -1..1.
  Normalise(p, 0.0, 1.0);
  return p;
}

// Gives each pixel its distance, in pixels, to the nearest (f1) and second nearest (f2) of a set
// of points, one scattered in each cell.
void CellNoise(int w, int h, int cellsX, int cellsY, std::uint32_t seed, Plane& f1, Plane& f2) {
  f1 = Plane(w, h, 0.0f);
  f2 = Plane(w, h, 0.0f);
  const double cw = static_cast<double>(w) / cellsX, ch = static_cast<double>(h) / cellsY;
  std::vector<double> px(static_cast<std::size_t>(cellsX) * cellsY), py(px.size());
  for (int cy = 0; cy < cellsY; ++cy)
    for (int cx = 0; cx < cellsX; ++cx) {
      const std::size_t i = static_cast<std::size_t>(cy) * cellsX + cx;
      // The top 24 hash bits divided by 2^24 stay below 1, so a point never leaves its own cell;
      // the search below depends on that.
      px[i] = (cx + (Hash(cx, cy, seed) >> 8) / 16777216.0) * cw;
      py[i] = (cy + (Hash(cx, cy, seed + 101u) >> 8) / 16777216.0) * ch;
    }
  for (int y = 0; y < h; ++y) {
    const int cy = static_cast<int>(y / ch);
    for (int x = 0; x < w; ++x) {
      const int cx = static_cast<int>(x / cw);
      double d1 = 1e30, d2 = 1e30;
      // Two cells each way suffice for square cells: the pixel's own cell has a point within 1.42
      // cell widths and the closest neighbour cell one within 1.81.
      for (int oy = -2; oy <= 2; ++oy)
        for (int ox = -2; ox <= 2; ++ox) {
          const int gx = cx + ox, gy = cy + oy;
          const int wx = Mod(gx, cellsX), wy = Mod(gy, cellsY);
          const std::size_t i = static_cast<std::size_t>(wy) * cellsX + wx;
          // Moves the point by whole tiles when the cell index wrapped: with 4 cells, gx = -1
          // reads cell 3 and shifts it 4 cells left.
          const double qx = px[i] + (gx - wx) * cw, qy = py[i] + (gy - wy) * ch;
          const double d = std::hypot(x - qx, y - qy);
          if (d < d1) {
            d2 = d1;
            d1 = d;
          } else if (d < d2) {
            d2 = d;
          }
        }
      f1.At(x, y) = static_cast<float>(d1);
      f2.At(x, y) = static_cast<float>(d2);
    }
  }
}

Plane WhiteNoise(int w, int h, std::uint64_t seed) {
  Plane p(w, h);
  Rng rng(seed);
  for (float& f : p.v) f = static_cast<float>(rng.Uniform());
  return p;
}

// Reads n values stride apart, writes their running mean to out contiguously.
static void BoxLine(const float* in, float* out, int n, int stride, int radius, bool wrap) {
  const int window = 2 * radius + 1;
  auto read = [&](int i) {
    if (wrap) return in[static_cast<std::size_t>(Mod(i, n)) * stride];
    return in[static_cast<std::size_t>(std::clamp(i, 0, n - 1)) * stride];
  };
  double sum = 0.0;
  for (int i = -radius; i <= radius; ++i) sum += read(i);
  for (int i = 0; i < n; ++i) {
    out[i] = static_cast<float>(sum / window);
    // Slides the window by one instead of summing afresh, so the cost does not grow with radius.
    // With radius 2, going from i = 5 to 6 adds value 8 and drops 3. Values behind i are still
    // read, so out must not overlap in.
    sum += read(i + radius + 1) - read(i - radius);
  }
}

void BoxBlurRows(Plane& p, int radius, bool wrap) {
  if (radius <= 0) return;
  std::vector<float> line(p.width);
  for (int y = 0; y < p.height; ++y) {
    float* row = &p.At(0, y);
    BoxLine(row, line.data(), p.width, 1, radius, wrap);
    std::copy(line.begin(), line.end(), row);
  }
}

void BoxBlurColumns(Plane& p, int radius, bool wrap) {
  if (radius <= 0) return;
  std::vector<float> column(p.height);
  for (int x = 0; x < p.width; ++x) {
    // A stride of one row width walks down the column, which relies on the plane being stored row
    // by row.
    BoxLine(&p.At(x, 0), column.data(), p.height, p.width, radius, wrap);
    for (int y = 0; y < p.height; ++y) p.At(x, y) = column[y];
  }
}

void Blur(Plane& p, int radius, bool wrap) {
  for (int pass = 0; pass < 3; ++pass) {
    BoxBlurRows(p, radius, wrap);
    BoxBlurColumns(p, radius, wrap);
  }
}

// A flat plane has no deviation to scale, so it becomes mean everywhere instead of dividing by
// zero.
void Normalise(Plane& p, double mean, double deviation) {
  const double m = p.Mean(), d = p.Deviation();
  const double scale = d > 0.0 ? deviation / d : 0.0;
  for (float& f : p.v) f = static_cast<float>(mean + (f - m) * scale);
}

// Bends the lightness 1 - v, so gamma above 1 darkens while 0 and 1 stay put: v = 0.5 with gamma 2
// gives 0.75.
float ApplyDarknessGamma(float v, double gamma) {
  return static_cast<float>(1.0 - std::pow(1.0 - std::clamp(static_cast<double>(v), 0.0, 1.0), gamma));
}

// Bisects on the logarithm of gamma, which works because the mean darkness never falls as gamma
// grows. A target out of reach ends at a limit of the range: all-zero values give a gamma of about
// 1000.
double DarknessGamma(const std::vector<float>& values, double targetMean) {
  double lo = std::log(1e-3), hi = std::log(1e3);
  for (int i = 0; i < 40; ++i) {
    const double mid = 0.5 * (lo + hi);
    const double g = std::exp(mid);
    double sum = 0.0;
    for (float f : values) sum += ApplyDarknessGamma(f, g);
    if (sum / static_cast<double>(values.size()) < targetMean)
      lo = mid;
    else
      hi = mid;
  }
  return std::exp(0.5 * (lo + hi));
}

// The edges may be given in falling order for a ramp that drops as x grows, as PastelStroke does,
// but they must differ.
float SmoothStep(float e0, float e1, float x) {
  const float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3.0f - 2.0f * t);
}

// Clamps before narrowing, since 260 would otherwise wrap to 4.
static std::uint8_t Level(float f) {
  return static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(f)), 0, 255));
}

Bitmap GreyPicture(const Plane& grey, int w, int h) { return ColourPicture(grey, grey, grey, w, h); }

Bitmap GreyPicture(const Plane& grey) { return GreyPicture(grey, grey.width, grey.height); }

// Reads through Wrap, so a picture larger than its planes repeats them. Bytes go in blue, green,
// red order, as pf24bit stores them.
Bitmap ColourPicture(const Plane& red, const Plane& green, const Plane& blue, int w, int h) {
  Bitmap bmp(w, h, PixelFormat::pf24bit);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = bmp.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      row[3 * x + 0] = Level(blue.Wrap(x, y));
      row[3 * x + 1] = Level(green.Wrap(x, y));
      row[3 * x + 2] = Level(red.Wrap(x, y));
    }
  }
  return bmp;
}

Bitmap AlphaPicture(const Plane& alpha) {
  Bitmap bmp(alpha.width, alpha.height, PixelFormat::pf32bit);
  for (int y = 0; y < alpha.height; ++y) {
    std::uint8_t* row = bmp.ScanLine(y);
    for (int x = 0; x < alpha.width; ++x) {
      row[4 * x + 0] = row[4 * x + 1] = row[4 * x + 2] = 0;
      row[4 * x + 3] = Level(alpha.At(x, y));
    }
  }
  return bmp;
}

// Averages the block of source pixels under each target pixel. Integer bounds leave no gaps or
// overlaps when shrinking: 10 rows to 4 gives blocks starting at 0, 2, 5 and 7. The max keeps at
// least one pixel per block, so enlarging repeats pixels rather than dividing by zero.
Bitmap Reduce(const Bitmap& src, int w, int h) {
  const int bpp = src.BytesPerPixel();
  Bitmap dst(w, h, src.Format());
  for (int y = 0; y < h; ++y) {
    const int y0 = static_cast<int>(static_cast<std::int64_t>(y) * src.Height() / h);
    const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<std::int64_t>(y + 1) * src.Height() / h));
    std::uint8_t* out = dst.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const int x0 = static_cast<int>(static_cast<std::int64_t>(x) * src.Width() / w);
      const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<std::int64_t>(x + 1) * src.Width() / w));
      for (int c = 0; c < bpp; ++c) {
        int sum = 0;
        for (int sy = y0; sy < y1; ++sy)
          for (int sx = x0; sx < x1; ++sx) sum += src.ScanLine(sy)[sx * bpp + c];
        out[x * bpp + c] = static_cast<std::uint8_t>(sum / ((y1 - y0) * (x1 - x0)));
      }
    }
  }
  return dst;
}

}  // namespace limnara::picturegen
