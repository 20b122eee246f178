#pragma once
// Pencil strokes along the edges a Sobel operator finds: the hatching layer several paintings
// draw their outline with, and the two Sobel pencil sketches (effects 1 and 2). The Sobel step
// and the two-sided fading stroke are shared with the other sketch effects.
#include <cstdint>
#include <vector>

#include "effects/effect_context.h"
#include "gfx/bitmap.h"

namespace limnara {

// --- the shared pieces ---

// Dst becomes a 24-bit picture of width x height, all white: the paper the sketches draw on.
void MakeWhitePaper(Bitmap& dst, int width, int height);

// Grey level of the Sobel family and the oil pastel, from a blue-green-red pixel.
inline int SobelLuminance(const std::uint8_t* bgr) { return (30 * bgr[2] + 59 * bgr[1] + 11 * bgr[0]) / 100; }

struct SobelGradient {
  int gx4 = 0;        // horizontal difference / 4, -255..255
  int gy4 = 0;        // vertical difference / 4, -255..255
  int magnitude = 0;  // (|gx4| + |gy4|) / 2, 0..255
  // Strong enough, and not a pixel whose two differences are nearly equal (those never get
  // hatching, whatever their magnitude).
  bool IsEdge(int threshold) const {
    const int ax = gx4 < 0 ? -gx4 : gx4, ay = gy4 < 0 ? -gy4 : gy4;
    const int diff = ax - ay;
    return magnitude >= threshold && (diff > 1 || diff < -1);
  }
};

// Luminance of three neighbouring rows of a picture, moved down one row at a time, so the
// Sobel step reads each source pixel's grey once.
class SobelRows {
 public:
  // The rows y - 1, y and y + 1 of src (1 <= y <= height - 2).
  SobelRows(const Bitmap& src, int y);
  void Next();
  int Row() const { return y_; }
  // The Sobel step at column x, 1 <= x <= width - 2.
  SobelGradient At(int x) const {
    const int* u = up_;
    const int* m = mid_;
    const int* d = down_;
    int gx4 = (u[x - 1] + 2 * m[x - 1] + d[x - 1] - u[x + 1] - 2 * m[x + 1] - d[x + 1]) / 4;
    int gy4 = (u[x - 1] + 2 * u[x] + u[x + 1] - d[x - 1] - 2 * d[x] - d[x + 1]) / 4;
    gx4 = gx4 < -255 ? -255 : (gx4 > 255 ? 255 : gx4);
    gy4 = gy4 < -255 ? -255 : (gy4 > 255 ? 255 : gy4);
    const int ax = gx4 < 0 ? -gx4 : gx4, ay = gy4 < 0 ? -gy4 : gy4;
    return {gx4, gy4, static_cast<int>(static_cast<unsigned>(ax + ay) >> 1)};
  }
  // Luminance of the pixel (x, Row()) itself.
  int Centre(int x) const { return mid_[x]; }

 private:
  void Load(int row, int* out) const;

  const Bitmap& src_;
  int y_;
  std::vector<int> buffer_;
  int* up_;
  int* mid_;
  int* down_;
};

// The direction of the hatching at an edge with differences (i, j) = (gx4, gy4), for i and j
// in -255..255: atan(j / i) + 1.5707, and 3.14159 where i is 0. Both constants are a little
// short of pi / 2 and pi on purpose: they decide which pixels a stroke's first steps land on.
class EdgeAngles {
 public:
  EdgeAngles();
  double operator()(int i, int j) const { return values_[static_cast<std::size_t>(i + 255) * 511 + (j + 255)]; }
  static double Compute(int i, int j);

 private:
  std::vector<double> values_;
};
// Filled on first use and only read afterwards.
const EdgeAngles& EdgeAngleTable();

// Where strokes are drawn: the rows of a 24-bit picture. The last row and the last column
// never receive strokes.
class StrokeTarget {
 public:
  explicit StrokeTarget(Bitmap& dst);
  // The same picture with strokes kept to rows top..bottom - 1 (and above the last row).
  StrokeTarget Band(int top, int bottom) const;
  // Darkens each channel of (x, y) by e, stopping at 0, when the pixel may be touched.
  void Darken(int x, int y, int e) {
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(lastX_) ||
        static_cast<unsigned>(y - top_) >= static_cast<unsigned>(bandRows_))
      return;
    std::uint8_t* p = rows_[y] + 3 * x;
    for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(p[c] > e ? p[c] - e : 0);
  }
  std::uint8_t* Pixel(int x, int y) { return rows_[y] + 3 * x; }

 private:
  std::vector<std::uint8_t*> rows_;
  int lastX_;  // width - 1: columns 0..width - 2 take strokes
  int lastY_;
  int top_ = 0;
  int bandRows_ = lastY_;
};

// A stroke through (x, y) with direction cos a, sin a, at most n + 1 steps and start strength
// s0: step i darkens the two points (x -/+ Floor(i cos a), y -/+ Floor(i sin a)) by s0 - i, so
// the centre is darkened twice and the stroke fades by one level a pixel towards both ends.
void DrawSketchStroke(StrokeTarget& dst, int x, int y, double cosA, double sinA, int n, int s0);

// The shading directions: whole radians 0..33 (a grey level / 8 plus 0..2).
struct ShadingDirection {
  double cosA;
  double sinA;
};
const ShadingDirection& ShadingDirectionFor(int radians);

// --- the routines ---

// Dst becomes white paper with the edge hatching of Src, then "Soften edges" and the paper
// texture when those options are on. Draws no random numbers. Outside the preview: progress
// as pass 1 of 2 and a cancel test every 20 rows (a cancelled call skips the finishing).
void DrawSobelHatching(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int threshold, int intensity,
                       int length);

// Effect 1: grey hatching along edges and short shading strokes elsewhere, on white paper,
// finished with the options. Continues the program's random sequence (one draw per flat
// pixel).
void SobelSketch(EffectContext& ctx, const Bitmap& src, Bitmap& dst);

// Effect 2: the same strokes blended with the source colours and a little more saturated,
// finished with the options. Continues the program's random sequence.
void ColourSobelSketch(EffectContext& ctx, const Bitmap& src, Bitmap& dst);

}  // namespace limnara
