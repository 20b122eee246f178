#include "painting/raised_strokes.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/neighbourhood_filters.h"
#include "effects/tone.h"
#include "gfx/batch_scheme.h"
#include "gfx/numeric.h"
#include "gfx/prefetch.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"
#include "gfx/trial_tally.h"
#include "gfx/wide_lanes.h"

namespace limnara {

namespace raised_strokes {

int FirstT(int tb2) { return 1800 + std::min(tb2 / 2, 50); }

int Repetitions(int w, int h) {
  return std::max<int>(1, static_cast<int>(static_cast<std::int64_t>(w / 20) * (h / 20) / 100));
}

int Steps(int t, int t1) {
  if (t > 1570) return 0;
  const int steps = (1600 - t) / 40;
  return t <= t1 + 500 ? 3 * steps : steps;
}

int AttemptsPerRepetition(int steps, int tb2) {
  return std::max(0, static_cast<int>(static_cast<std::int64_t>(steps) * tb2 / 40)) + 1;
}

}  // namespace raised_strokes

namespace {

// The 3-D brush with its alpha scaled by the strength of the effect.
struct Brush3D {
  int width = 0;
  int height = 0;
  int halfWidth = 0;
  int halfHeight = 0;
  std::vector<std::uint8_t> alpha;   // row by row
  std::vector<std::uint8_t> inverse; // 255 - the red byte

  void Load(const Bitmap& picture, int t3) {
    Bitmap copy(picture);
    copy.SetPixelFormat(PixelFormat::pf32bit);
    width = copy.Width();
    height = copy.Height();
    halfWidth = width / 2;
    halfHeight = height / 2;
    alpha.resize(static_cast<std::size_t>(width) * height);
    inverse.resize(alpha.size());
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = copy.ScanLine(y);
      for (int x = 0; x < width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * width + x;
        alpha[i] = static_cast<std::uint8_t>(std::min(255, row[x * 4 + 3] * t3 / 255));
        inverse[i] = static_cast<std::uint8_t>(255 - row[x * 4 + 2]);
      }
    }
  }
};

// A row of a stamp: the `count` neighbouring columns from dxFirst on, from the first pixel of
// the row that takes part to past the last, whose values start at `first` in the stamp's arrays.
struct StampRow {
  int dy;
  int dxFirst;
  int first;
  int count;
};

// What a stamp of one width looks like, whatever the stroke's colour: a stroke takes it as it
// is, and only the shades are the stroke's own. The rows are runs of neighbouring pixels, so
// that a row is laid in wide vector lanes; a pixel in a run that does not take part has alpha
// and opacity 0, which leaves it out of the count and unpainted.
struct StampShape {
  int rx = 0, ry = 0;
  std::vector<StampRow> rows;  // by rising dy, from -ry
  std::vector<std::uint8_t> alpha;
  std::vector<std::uint8_t> inverse;  // 255 - the brush's red byte
  // The opacity before the fade: [0] from t = 1701 on, [d] for the opacity divisor d. Made
  // when first asked for.
  std::array<std::vector<std::uint8_t>, 6> opacity;

  StampShape(const Brush3D& brush, int wd) {
    rx = std::min(brush.halfWidth, wd * 143 / 100);
    ry = std::min(brush.halfHeight, wd * 143 / 100);
    const std::int64_t wd2 = static_cast<std::int64_t>(wd) * wd;
    auto brushIndex = [&](int dx, int dy) {
      return static_cast<std::size_t>(brush.halfHeight + dy) * brush.width + brush.halfWidth + dx;
    };
    auto takesPart = [&](int dx, int dy) {
      return wd >= 0 && static_cast<std::int64_t>(dx) * dx + static_cast<std::int64_t>(dy) * dy <= wd2 &&
             brush.alpha[brushIndex(dx, dy)] >= 15;
    };
    for (int dy = -ry; dy <= ry - 1; ++dy) {
      int lo = -rx, hi = rx - 1;
      while (lo <= hi && !takesPart(lo, dy)) ++lo;
      while (hi >= lo && !takesPart(hi, dy)) --hi;
      // A run ends on a whole number of 16 pixels, the lanes of the narrower vectors, so that
      // no pixel is left to one-by-one code; the pixels added take no part.
      const int count = hi >= lo ? (hi - lo + 16) / 16 * 16 : 0;
      rows.push_back({dy, lo, static_cast<int>(alpha.size()), count});
      for (int dx = lo; dx < lo + count; ++dx) {
        const bool part = dx <= hi && takesPart(dx, dy);
        alpha.push_back(part ? brush.alpha[brushIndex(dx, dy)] : 0);
        inverse.push_back(part ? brush.inverse[brushIndex(dx, dy)] : 0);
      }
    }
  }

  const std::uint8_t* Opacity(int divisor) {
    std::vector<std::uint8_t>& o = opacity[divisor];
    if (o.empty() && !alpha.empty()) {
      o.resize(alpha.size());
      for (std::size_t i = 0; i < alpha.size(); ++i)
        o[i] = static_cast<std::uint8_t>(alpha[i] == 0 ? 0 : divisor == 0 ? alpha[i] * 10 / 15 : alpha[i] / divisor);
    }
    return o.data();
  }
};

// Rows top to bottom and columns left to right of the picture.
struct Box {
  int top = 0, bottom = -1, left = 0, right = -1;
  bool Empty() const { return bottom < top || right < left; }
};

// A stroke as its draws made it: its stamp and shades, the path from (x0, y0) to (x1, y1) in
// pl steps, and how far the walk along it paints.
struct Stroke {
  int t = 0;
  bool fine = false;
  int gentleUpTo = 0;  // outside the fine regime, the differences that fade gently
  const StampShape* shape = nullptr;
  const std::uint8_t* opacity = nullptr;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::int64_t pl = 0;
  std::int64_t budget = 0;
  // The shade, in planes (blue, green, red) of one value per stamp pixel as the source's
  // copy in planes has them, and the tint (the shade times 255 - the brush's red byte) that
  // the fade weighs, its channels side by side as the painting has them: the high bytes of
  // all the stamp's pixels, then the low bytes.
  std::vector<std::uint8_t> shade;
  std::vector<std::uint8_t> tint;

  // The path point of each step, from step 1.
  std::vector<int> centreX, centreY;
  // The walk paints the stamp pixels that come before (endStep, endRow, endPixel) in the order
  // step, row, pixel.
  std::int64_t endStep = 0;
  int endRow = 0;
  int endPixel = 0;
  // The rows and columns the stroke can touch, inside the picture.
  Box box;

  // Makes the stroke anew, keeping the room of its arrays: strokes are drawn by the hundred
  // thousand, and their arrays go back and forth between the waiting list and the drawing.
  void Reset() {
    std::vector<std::uint8_t> keptShade = std::move(shade);
    std::vector<std::uint8_t> keptTint = std::move(tint);
    std::vector<int> keptX = std::move(centreX), keptY = std::move(centreY);
    *this = Stroke();
    shade = std::move(keptShade);
    tint = std::move(keptTint);
    centreX = std::move(keptX);
    centreY = std::move(keptY);
  }

  std::size_t Pixels() const { return shape->alpha.size(); }

  // The path points, once the path is known; the walk reads each of them many times.
  void FindCentres() {
    const std::size_t steps = pl > 0 ? static_cast<std::size_t>(pl) : 0;
    centreX.resize(steps);
    centreY.resize(steps);
    for (std::int64_t s = 1; s <= pl; ++s) {
      centreX[s - 1] = static_cast<int>((x1 * s + (pl - s) * x0) / pl);
      centreY[s - 1] = static_cast<int>((y1 * s + (pl - s) * y0) / pl);
    }
  }
};

// The fade's quotients Diff × 10 div 22, 18 and 12 as a product and a shift, which vector lanes
// do at once; exact for every difference a pixel can have (1 to 766).
constexpr int kFadeFine = 29790, kFadeGentle = 36409, kFadeStrong = 54614;
constexpr int Fade(int diff, int factor) { return (diff * factor) >> 16; }
constexpr bool FadeIsExact(int factor, int divisor) {
  for (int diff = 1; diff <= 766; ++diff)
    if (Fade(diff, factor) != diff * 10 / divisor) return false;
  return true;
}
static_assert(FadeIsExact(kFadeFine, 22) && FadeIsExact(kFadeGentle, 18) && FadeIsExact(kFadeStrong, 12));

// The opacity a stamp pixel lays with after the fade, 0 where it leaves the pixel as it was.
inline int FadedOpacity(int opacity, int diff, bool fine, int gentleUpTo) {
  const int o = opacity - (fine ? Fade(diff, kFadeFine) : Fade(diff, diff <= gentleUpTo ? kFadeGentle : kFadeStrong));
  return o < 5 ? 0 : o;
}

// The kernels below work in 16-bit lanes, twice as many as 32-bit ones: every value they
// take fits (a difference is at most 766, a blend's sum at most 65,529).

// The pixels of a run that take part and whose source differs from the shade by 500 or more
// (the difference is one more than the distance of the channels). `under` holds the source's
// three planes `underPlane` bytes apart, `shade` three planes `plane` bytes apart: in planes
// the lanes take the channels as they lie, with no bytes to sort out of triples.
LIMNARA_WIDE_LANES_ROUTINE(int, CountMismatches,
                           (const std::uint8_t* __restrict under, std::size_t underPlane,
                            const std::uint8_t* __restrict alpha, const std::uint8_t* __restrict shade,
                            std::size_t plane, int count)) {
  constexpr int kPiece = 4096;
  int bad = 0;
  for (int from = 0; from < count; from += kPiece) {
    const int n = std::min(kPiece, count - from);
    const std::uint8_t *u0 = under + from, *u1 = u0 + underPlane, *u2 = u1 + underPlane;
    const std::uint8_t *s0 = shade + from, *s1 = s0 + plane, *s2 = s1 + plane;
    std::uint16_t piece = 0;
    for (int i = 0; i < n; ++i) {
      const auto distance =
          static_cast<std::uint16_t>(std::abs(u0[i] - s0[i]) + std::abs(u1[i] - s1[i]) + std::abs(u2[i] - s2[i]));
      piece = static_cast<std::uint16_t>(piece + ((alpha[from + i] != 0) & (distance >= 499)));
    }
    bad += piece;
  }
  return bad;
}

// The fade of a piece of a run, at most 256 pixels: the opacity each pixel lays with after it
// (below 5 a pixel is left as it was, which the blend with opacity 0 does too). The source and
// the shade come in planes, as CountMismatches takes them. With kCount it also counts the
// pixels CountMismatches counts, from the same differences, for the serial walk that counts a
// row and lays it. Inlined into the kernels below, each built for its lanes.
template <bool kCount>
[[gnu::always_inline]] inline int FadePiece(const std::uint8_t* __restrict u0, const std::uint8_t* __restrict u1,
                                            const std::uint8_t* __restrict u2, const std::uint8_t* __restrict s0,
                                            const std::uint8_t* __restrict s1, const std::uint8_t* __restrict s2,
                                            const std::uint8_t* __restrict opacity,
                                            const std::uint8_t* __restrict alpha, int n, bool fine,
                                            std::uint16_t gentle, std::uint8_t* __restrict faded) {
  std::uint16_t bad = 0;
  for (int i = 0; i < n; ++i) {
    const auto diff =
        static_cast<std::uint16_t>(std::abs(u0[i] - s0[i]) + std::abs(u1[i] - s1[i]) + std::abs(u2[i] - s2[i]) + 1);
    const std::uint16_t factor = fine ? kFadeFine : diff <= gentle ? kFadeGentle : kFadeStrong;
    const auto fade = static_cast<std::uint16_t>((static_cast<std::uint32_t>(diff) * factor) >> 16);
    const auto o = static_cast<std::int16_t>(opacity[i] - fade);
    faded[i] = static_cast<std::uint8_t>(o < 5 ? 0 : o);
    if constexpr (kCount) bad = static_cast<std::uint16_t>(bad + ((alpha[i] != 0) & (diff >= 500)));
  }
  return bad;
}

// The blend of a piece of a run, at most 256 pixels, over the painting's bytes as they lie, each
// channel with its pixel's opacity from the fade: `high` holds the tint's high bytes side by
// side (three a pixel) and `low` the low bytes, so that (o × tint) shr 8 is o × high +
// (o × low) shr 8 in 16 bits.
[[gnu::always_inline]] inline void BlendPiece(std::uint8_t* __restrict d, const std::uint8_t* __restrict faded,
                                              const std::uint8_t* __restrict high,
                                              const std::uint8_t* __restrict low, int n) {
  std::uint8_t faded3[3 * 256];
  for (int i = 0; i < n; ++i) faded3[3 * i] = faded3[3 * i + 1] = faded3[3 * i + 2] = faded[i];
  for (int j = 0; j < 3 * n; ++j) {
    const std::uint16_t o = faded3[j];
    d[j] = static_cast<std::uint8_t>(
        static_cast<std::uint16_t>((256 - o) * d[j] + o * high[j] + (static_cast<std::uint16_t>(o * low[j]) >> 8)) >> 8);
  }
}

constexpr int kPiece = 256;

inline std::uint16_t GentleLimit(int gentleUpTo) { return static_cast<std::uint16_t>(std::min(gentleUpTo, 1000)); }

// Lays a run on the painting, each pixel fading where the source differs from its shade. The
// fade and the blend are loops over pieces of the run: the compiler lays each in vector lanes,
// but not the two as one. `under` holds the source's planes `underPlane` bytes apart, `shade`
// its planes `plane` bytes apart, `tint` the high bytes and `3 × plane` further the low ones.
LIMNARA_WIDE_LANES_ROUTINE(void, LayRun,
                           (std::uint8_t* __restrict paint, const std::uint8_t* __restrict under,
                            std::size_t underPlane, const std::uint8_t* __restrict opacity,
                            const std::uint8_t* __restrict shade, const std::uint8_t* __restrict tint,
                            std::size_t plane, int count, bool fine, int gentleUpTo)) {
  std::uint8_t faded[kPiece];
  for (int from = 0; from < count; from += kPiece) {
    const int n = std::min(kPiece, count - from);
    const std::uint8_t* u = under + from;
    const std::uint8_t* s = shade + from;
    FadePiece<false>(u, u + underPlane, u + 2 * underPlane, s, s + plane, s + 2 * plane, opacity + from, nullptr, n,
                     fine, GentleLimit(gentleUpTo), faded);
    BlendPiece(paint + 3 * from, faded, tint + 3 * from, tint + 3 * plane + 3 * from, n);
  }
}

// The fade of a whole run into `faded`, and the count of its mismatches, for the serial walk.
LIMNARA_WIDE_LANES_ROUTINE(int, FadeRun,
                           (const std::uint8_t* __restrict under, std::size_t underPlane,
                            const std::uint8_t* __restrict opacity, const std::uint8_t* __restrict alpha,
                            const std::uint8_t* __restrict shade, std::size_t plane, int count, bool fine,
                            int gentleUpTo, std::uint8_t* __restrict faded)) {
  int bad = 0;
  for (int from = 0; from < count; from += kPiece) {
    const int n = std::min(kPiece, count - from);
    const std::uint8_t* u = under + from;
    const std::uint8_t* s = shade + from;
    bad += FadePiece<true>(u, u + underPlane, u + 2 * underPlane, s, s + plane, s + 2 * plane, opacity + from,
                           alpha + from, n, fine, GentleLimit(gentleUpTo), faded + from);
  }
  return bad;
}

// Blends a run whose fade FadeRun made, as LayRun does.
LIMNARA_WIDE_LANES_ROUTINE(void, BlendRun,
                           (std::uint8_t* __restrict paint, const std::uint8_t* __restrict faded,
                            const std::uint8_t* __restrict tint, std::size_t plane, int count)) {
  for (int from = 0; from < count; from += kPiece)
    BlendPiece(paint + 3 * from, faded + from, tint + 3 * from, tint + 3 * plane + 3 * from,
               std::min(kPiece, count - from));
}

// The shades of a stroke's `count` stamp pixels for its colour and light colour, in three
// planes `count` bytes apart.
LIMNARA_WIDE_LANES_ROUTINE(void, ShadeStamp,
                           (const std::uint8_t* __restrict alpha, const std::array<int, 3> colour,
                            const std::array<int, 3> light, std::uint8_t* __restrict shade, int count)) {
  const std::size_t plane = static_cast<std::size_t>(count);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < count; ++i)
      shade[c * plane + i] = static_cast<std::uint8_t>((colour[c] * alpha[i] + light[c] * (256 - alpha[i])) >> 8);
}

// The tints of the stamp pixels from their shades: the high bytes three a pixel, then the low
// ones. The three channels of a pixel are made together, so that the bytes are stored side by
// side in vector lanes.
LIMNARA_WIDE_LANES_ROUTINE(void, TintStamp,
                           (const std::uint8_t* __restrict inverse, const std::uint8_t* __restrict shade,
                            std::uint8_t* __restrict tint, int count)) {
  const std::size_t plane = static_cast<std::size_t>(count);
  for (int i = 0; i < count; ++i) {
    for (int c = 0; c < 3; ++c) {
      const int t = inverse[i] * shade[c * plane + i];
      tint[3 * i + c] = static_cast<std::uint8_t>(t >> 8);
      tint[3 * plane + 3 * i + c] = static_cast<std::uint8_t>(t & 255);
    }
  }
}

// A stroke's tints, which only laying it reads: they are made where its walk is measured or
// walked, on the thread that does it, and not by the thread that draws the strokes.
void FindTints(Stroke& k) {
  const std::size_t plane = k.Pixels();
  k.tint.resize(6 * plane);
  TintStamp(k.shape->inverse.data(), k.shade.data(), k.tint.data(), static_cast<int>(plane));
}

// The edge of a point: the largest of the three channels' vertical and horizontal gradients
// (3-10-3 across the point's neighbours).
struct Edge {
  int qy, ux;
  int Magnitude() const { return std::abs(ux) + std::abs(qy); }
};

inline Edge EdgeAt(const std::uint8_t* up, const std::uint8_t* mid, const std::uint8_t* down) {
  int gy[3], gx[3];
  for (int c = 0; c < 3; ++c) {
    gy[c] = 3 * up[c] + 10 * up[3 + c] + 3 * up[6 + c] - 3 * down[c] - 10 * down[3 + c] - 3 * down[6 + c];
    gx[c] = 3 * up[c] - 3 * up[6 + c] + 10 * mid[c] - 10 * mid[6 + c] + 3 * down[c] - 3 * down[6 + c];
  }
  return {std::max({gy[0], gy[1], gy[2]}), std::max({gx[0], gx[1], gx[2]})};
}

// The edge magnitudes of a row's pixels 1 to w - 2, from the rows above, at and below it in
// planes `w` bytes apart, as EdgeAt finds them: every value fits 16 bits (at most 4080 a
// gradient), so the lanes hold 16 of them.
LIMNARA_WIDE_LANES_ROUTINE(void, EdgeMagnitudes,
                           (const std::uint8_t* __restrict up, const std::uint8_t* __restrict mid,
                            const std::uint8_t* __restrict down, int w, std::uint16_t* __restrict magnitude)) {
  for (int x = 1; x < w - 1; ++x) {
    std::int16_t qy = INT16_MIN, ux = INT16_MIN;
    for (int c = 0; c < 3; ++c) {
      const std::uint8_t *u = up + c * w, *m = mid + c * w, *d = down + c * w;
      const auto gy = static_cast<std::int16_t>(3 * u[x - 1] + 10 * u[x] + 3 * u[x + 1] - 3 * d[x - 1] - 10 * d[x] -
                                                3 * d[x + 1]);
      const auto gx = static_cast<std::int16_t>(3 * u[x - 1] - 3 * u[x + 1] + 10 * m[x - 1] - 10 * m[x + 1] +
                                                3 * d[x - 1] - 3 * d[x + 1]);
      qy = std::max(qy, gy);
      ux = std::max(ux, gx);
    }
    magnitude[x] = static_cast<std::uint16_t>(std::abs(ux) + std::abs(qy));
  }
}

// How much is drawn ahead at most: stamp pixels to look at (strokes whose draws do not read the
// painting, of which a few are dropped when their t ends; strokes placed by a search, which are
// all used), strokes and attempts.
constexpr std::int64_t kWorkAhead = std::int64_t{1} << 22;
constexpr std::int64_t kSearchedWorkAhead = std::int64_t{1} << 26;
constexpr int kStrokesAhead = 256;
constexpr std::size_t kAttemptsAhead = 1 << 14;

// Strokes drawn but not yet painted, and a coarse map of where they can paint, so that a
// position search knows when it reads a pixel one of them may still change. Strokes drawn
// ahead and not yet taken hold their place in the map too.
class PendingStrokes {
 public:
  PendingStrokes(int w, int h) : columns_((w + kCell - 1) / kCell), cells_(static_cast<std::size_t>(columns_) * ((h + kCell - 1) / kCell)) {}

  bool Empty() const { return size_ == 0; }
  std::size_t Size() const { return size_; }
  const Stroke& operator[](std::size_t i) const { return strokes_[i]; }

  bool Covers(int x, int y) const { return cells_[Cell(x, y)] != 0; }
  void Reserve(const Box& b) { ForEachCell(b, [](std::uint16_t& c) { ++c; }); }
  void Release(const Box& b) { ForEachCell(b, [](std::uint16_t& c) { --c; }); }

  // The first and last rows the strokes can touch.
  int Top() const { return top_; }
  int Bottom() const { return bottom_; }

  // Takes the stroke and gives back, in its place, one painted earlier whose room the next
  // stroke drawn can use.
  void Add(Stroke& k) {
    Reserve(k.box);
    top_ = std::min(top_, k.box.top);
    bottom_ = std::max(bottom_, k.box.bottom);
    if (size_ == strokes_.size()) strokes_.emplace_back();
    std::swap(strokes_[size_++], k);
  }

  void Clear() {
    for (std::size_t i = 0; i < size_; ++i) Release(strokes_[i].box);
    size_ = 0;
    top_ = INT_MAX;
    bottom_ = INT_MIN;
  }

 private:
  static constexpr int kCell = 32;
  std::size_t Cell(int x, int y) const { return static_cast<std::size_t>(y / kCell) * columns_ + x / kCell; }
  template <typename F>
  void ForEachCell(const Box& b, F f) {
    if (b.Empty()) return;
    for (int cy = b.top / kCell; cy <= b.bottom / kCell; ++cy)
      for (int cx = b.left / kCell; cx <= b.right / kCell; ++cx) f(cells_[static_cast<std::size_t>(cy) * columns_ + cx]);
  }

  int columns_;
  std::vector<std::uint16_t> cells_;
  std::vector<Stroke> strokes_;  // the first size_ wait; the others are painted
  std::size_t size_ = 0;
  int top_ = INT_MAX, bottom_ = INT_MIN;
};

// How a stroke attempt's draws ended: without a stroke (the edge test failed), with one, or,
// drawing ahead, at a pixel a stroke not yet painted may change.
enum class Drawing { kNoStroke, kStroke, kBlocked };

// What the strokes not yet painted do to a white pixel: one waiting lays it, none lays it,
// or one drawn ahead may, depending on where its walk ends.
enum class Waiting { kLays, kLeavesWhite, kMayLay };

// The painting: the schedule counter t runs down from FirstT to t1, and each t makes its
// repetitions of stroke attempts, each of which draws a stroke and walks it as far as its
// budget of mismatching pixels lasts.
//
// With more than one thread, a stroke's walk is measured first (where it stops depends on the
// source alone) and strokes are painted later, several at once in bands of rows, each band
// taking the strokes in their order. A small picture (the preview's, a retouch patch) keeps the
// serial walk: there a batch is little work, and waking the other threads for each costs more
// than they save.
class StrokePainter {
 public:
  StrokePainter(EffectContext& ctx, Bitmap& src, Bitmap& dst, int tb1, int tb2, int tb5, int tb3, int tb4,
                bool previewVariant)
      : ctx_(ctx),
        src_(src),
        dst_(dst),
        w_(src.Width()),
        h_(src.Height()),
        tb2_(tb2),
        tb5_(tb5),
        tb4_(tb4),
        previewVariant_(previewVariant),
        t1_(4 * tb1),
        t3_(tb3 / 2 + 128),
        g3_(t3_ / 3),
        repetitions_(raised_strokes::Repetitions(w_, h_)),
        roomForStrokes_(w_ >= 3 && h_ >= 3),
        deferred_(ThreadCount() > 1 && roomForStrokes_ && !WorkAlone(w_, h_, kStrokeRoundsSideBySide)),
        pending_(std::max(w_, 1), std::max(h_, 1)) {}

  void Run();

 private:
  static std::uint8_t* At(Bitmap& bmp, int x, int y) { return bmp.ScanLine(y) + x * 3; }

  void Prepare();
  void SplitIntoPlanes();
  void FindMagnitudes();
  // The stroke attempts of one t; false when a cancel request ends the painting.
  bool PaintT(int t);
  void ShowProgress(int t);

  // The run of a stamp row centred on column cx that lies inside the picture, up to the
  // row's pixel stopAt: [lo, hi) of the row.
  std::pair<int, int> Inside(const StampRow& row, int cx, int stopAt) const;
  void LayRow(const Stroke& k, const StampRow& row, int cx, int yy, int stopAt);
  int CountRow(const Stroke& k, const StampRow& row, int cx, int yy);
  // The row's pixel that passes the budget, `bad` mismatches having come before the row: the
  // first pixel of the walk not painted.
  int PassingPixel(const Stroke& k, const StampRow& row, int cx, int yy, std::int64_t bad);

  // A measured stroke's walk on the rows [lo, hi).
  void PaintRows(const Stroke& k, int lo, int hi);
  // Paints the waiting strokes.
  void Flush();
  // Counts the pixels that differ by 500 or more, row by row of each step in the walk's order,
  // as far as the budget lasts, and finds where the walk stops: at the pixel that passes the
  // budget, or from t = 1700 on at the end of its row. Strokes are measured side by side.
  bool Measure(Stroke& k);
  // The serial walk: counting and painting in one pass, row by row.
  bool Walk(Stroke& k);

  // Whether the walk of a stroke lays the pixel (x, y) with an opacity of 5 or more, which
  // leaves no channel at 255. Without `measured` the whole path counts, as the walk's end is
  // not known yet.
  bool LaysAt(const Stroke& k, int x, int y, bool measured);
  Waiting WaitingOn(int x, int y);

  // The draws of one stroke attempt and the stroke they make. A search drawing ahead that
  // reads a pixel a stroke not yet painted may change stops with the generator as it was;
  // otherwise such strokes are painted first and the search is made again from the same draw.
  Drawing DrawStroke(int t, Stroke& k, bool ahead);
  // The point of an attempt before t = 1500: anywhere.
  void DrawAnyPoint(int& x, int& y);
  // The point of an attempt from t = 1500 on: a pixel still white; false when blocked.
  bool SearchWhitePoint(int& x, int& y, bool ahead);
  // The stroke's path, stamp and shades from its point and the edge there.
  void ShapeStroke(int t, Stroke& k, int x, int y, int qy, int ux, int m2);

  // Leaves a measured stroke waiting for its bands; they are laid once 256 strokes wait.
  void Pend(Stroke& k);
  // One stroke attempt on one thread; false when the stroke ran over its budget of
  // mismatching pixels.
  bool Attempt(int t);
  // The attempt of t that comes next, drawn and measured ahead; `most` bounds the attempts t
  // can still make.
  bool AttemptAhead(int t, std::int64_t most);
  void DrawAhead(int t, std::int64_t most);
  void DropAhead();

  EffectContext& ctx_;
  Bitmap& src_;
  Bitmap& dst_;
  // The source's rows in planes, blue, green and red each a row's width long, for the kernels
  // that compare a stamp's row with it.
  Bitmap planes_;
  // The edge magnitude of every pixel that a point can be drawn at, made at once: the edge test
  // then reads one value where a point far from the last would read three rows of the source.
  std::unique_ptr<std::uint16_t[]> magnitudes_;
  const int w_, h_;
  const int tb2_, tb5_, tb4_;
  const bool previewVariant_;
  const int t1_, t3_, g3_;
  const int repetitions_;
  // The edge needs a neighbour on every side of the point, which is drawn from 1 to size - 2.
  const bool roomForStrokes_;
  const bool deferred_;
  int strokeFactor_ = 1;

  Brush3D brush_;
  // The stamps by width (from -1, a brush without rows), made when first used.
  std::vector<std::unique_ptr<StampShape>> shapes_;
  int lastLength_ = 0, lastWidth_ = 0;  // of the last stroke that passed the edge test
  int completed_ = 0;                   // attempts the last stroke loop completed within budget
  PendingStrokes pending_;
  Stroke drawn_;  // the serial walk's stroke
  std::vector<std::uint8_t> faded_;  // the serial walk's row, faded

  // A stroke's draws read the painting only in the position search, and where its walk stops
  // depends on the source alone, so the attempts of one t are drawn ahead, one after another,
  // and measured side by side; they are then taken in order. A search that reads a pixel a
  // stroke drawn ahead or waiting may change ends the strokes drawn ahead before it. Those a t
  // did not use are dropped with the generator set back to where the last used one left it.
  struct Drawn {
    bool withinBudget = true;
    Stroke k;
  };
  struct AheadAttempt {
    int stroke;  // in `ahead_`, or -1 for an attempt without one
    int lastLengthAfter, lastWidthAfter;
  };
  std::vector<Drawn> ahead_;  // the first aheadStrokes_ are this t's; the others keep their room
  std::vector<AheadAttempt> aheadAttempts_;
  DrawnSeeds aheadSeeds_;  // of aheadAttempts_
  std::size_t aheadStrokes_ = 0, nextAhead_ = 0;
  int aheadT_ = -1;
};

void StrokePainter::Run() {
  Prepare();
  for (int t = raised_strokes::FirstT(tb2_); t >= t1_; --t)
    if (!PaintT(t)) {
      DropAhead();
      Flush();
      ReportProgress(ctx_, 101, 100, 1, 1);
      return;
    }
  DropAhead();
  Flush();

  Sharpen(dst_);
  Sharpen(dst_);
  Sharpen(dst_);
  ReportProgress(ctx_, 101, 100, 1, 1);
}

void StrokePainter::Prepare() {
  RandSeed = 69006;
  src_.SetPixelFormat(PixelFormat::pf24bit);
  dst_.Assign(src_);
  dst_.canvas().Brush.Color = clWhite;
  dst_.canvas().Brush.Style = BrushStyle::bsSolid;
  dst_.canvas().FillRect({0, 0, w_, h_});

  StartPreviewOnWhite(ctx_);
  ReportProgress(ctx_, 0, 100, 1, 1);
  AdjustSaturation(ctx_, src_, (tb4_ - 128) * 100 / 128);
  // The points drawn land far apart, each stamp row a picture's width from the last.
  PreferLargePages(src_);
  PreferLargePages(dst_);
  SplitIntoPlanes();
  FindMagnitudes();

  brush_.Load(ctx_.Picture(RepositoryPicture::PaintBrush3D), t3_);
  strokeFactor_ = ctx_.Form4.CheckBox8() ? (previewVariant_ ? 2 : 3) : 1;
  shapes_.resize(static_cast<std::size_t>(std::max(brush_.height, 0)) + 1);
}

void StrokePainter::SplitIntoPlanes() {
  planes_ = Bitmap(w_, h_);
  PreferLargePages(planes_);
  ParallelFor(h_, 64, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const std::uint8_t* p = src_.ScanLine(y);
      std::uint8_t* q = planes_.ScanLine(y);
      for (int x = 0; x < w_; ++x)
        for (int c = 0; c < 3; ++c) q[c * w_ + x] = p[3 * x + c];
    }
  });
}

void StrokePainter::FindMagnitudes() {
  if (!roomForStrokes_) return;
  const std::size_t size = static_cast<std::size_t>(w_) * h_;
  magnitudes_.reset(new std::uint16_t[size]);
  PreferLargePages(reinterpret_cast<std::uint8_t*>(magnitudes_.get()), size * sizeof(std::uint16_t));
  ParallelFor(h_ - 2, 64, [&](int begin, int end) {
    for (int y = begin + 1; y < end + 1; ++y)
      EdgeMagnitudes(planes_.ScanLine(y - 1), planes_.ScanLine(y), planes_.ScanLine(y + 1), w_,
                     &magnitudes_[static_cast<std::size_t>(y) * w_]);
  });
}

bool StrokePainter::PaintT(int t) {
  const int attempts = raised_strokes::AttemptsPerRepetition(raised_strokes::Steps(t, t1_), tb2_);
  for (int rep = 0; rep < repetitions_; ++rep) {
    if (t % 2 == 0) {
      if (ctx_.CancelRequested()) return false;
      for (int j = 0; roomForStrokes_ && j < attempts; ++j) {
        const std::int64_t most = static_cast<std::int64_t>(repetitions_ - rep) * attempts - j;
        if (!(deferred_ ? AttemptAhead(t, most) : Attempt(t))) break;
        ctx_.ProcessMessages();
        completed_ = j + 1;
      }
    }
    if ((t + completed_) % (35 - t / 120) == 0) ShowProgress(t);
  }
  return true;
}

void StrokePainter::ShowProgress(int t) {
  if (ctx_.Form4.Visible()) {
    if (ctx_.Form4.PreviewPaintDue()) {
      Flush();
      ShowInPreview(ctx_, dst_);
      DrawPreviewProgress(ctx_, (1850 - t) * 200 / 1850);
    }
  } else {
    if (ctx_.Form1.PartialResultDue()) {
      Flush();
      ctx_.Form1.RefreshImage2();
    }
    ctx_.ProcessMessages();
    ReportProgress(ctx_, 1850 - t, 1850 - t1_, 1, 1);
  }
}

std::pair<int, int> StrokePainter::Inside(const StampRow& row, int cx, int stopAt) const {
  const int base = cx + row.dxFirst;
  return {std::max(0, -base), std::min({row.count, w_ - base, stopAt})};
}

void StrokePainter::LayRow(const Stroke& k, const StampRow& row, int cx, int yy, int stopAt) {
  const auto [lo, hi] = Inside(row, cx, stopAt);
  if (lo >= hi) return;
  const std::size_t plane = k.Pixels(), i = static_cast<std::size_t>(row.first + lo);
  const int x = cx + row.dxFirst + lo;
  LayRun(dst_.ScanLine(yy) + 3 * x, planes_.ScanLine(yy) + x, static_cast<std::size_t>(w_), k.opacity + i,
         k.shade.data() + i, k.tint.data() + 3 * i, plane, hi - lo, k.fine, k.gentleUpTo);
}

int StrokePainter::CountRow(const Stroke& k, const StampRow& row, int cx, int yy) {
  const auto [lo, hi] = Inside(row, cx, row.count);
  if (lo >= hi) return 0;
  const std::size_t plane = k.Pixels(), i = static_cast<std::size_t>(row.first + lo);
  return CountMismatches(planes_.ScanLine(yy) + cx + row.dxFirst + lo, static_cast<std::size_t>(w_),
                         k.shape->alpha.data() + i, k.shade.data() + i, plane, hi - lo);
}

int StrokePainter::PassingPixel(const Stroke& k, const StampRow& row, int cx, int yy, std::int64_t bad) {
  const auto [lo, hi] = Inside(row, cx, row.count);
  const std::uint8_t* under = src_.ScanLine(yy);
  const std::size_t plane = k.Pixels();
  int pi = lo;
  for (; pi < hi; ++pi) {
    const std::size_t i = static_cast<std::size_t>(row.first + pi);
    if (k.shape->alpha[i] == 0) continue;
    const std::uint8_t* u = under + (cx + row.dxFirst + pi) * 3;
    const int distance =
        std::abs(u[0] - k.shade[i]) + std::abs(u[1] - k.shade[plane + i]) + std::abs(u[2] - k.shade[2 * plane + i]);
    if (distance >= 499 && ++bad > k.budget) break;
  }
  return pi;
}

void StrokePainter::PaintRows(const Stroke& k, int lo, int hi) {
  const std::vector<StampRow>& stamp = k.shape->rows;
  const int rows = static_cast<int>(stamp.size());
  const std::int64_t lastStep = std::min(k.pl, k.endStep);
  for (std::int64_t s = 1; s <= lastStep; ++s) {
    const int cx = k.centreX[s - 1], cy = k.centreY[s - 1];
    const int first = std::max(0, lo - cy + k.shape->ry);
    int last = std::min(rows, hi - cy + k.shape->ry);
    if (s == k.endStep) last = std::min(last, k.endRow + 1);
    for (int ri = first; ri < last; ++ri) {
      const StampRow& row = stamp[ri];
      LayRow(k, row, cx, cy + row.dy, s == k.endStep && ri == k.endRow ? k.endPixel : row.count);
    }
  }
}

void StrokePainter::Flush() {
  if (pending_.Empty()) return;
  constexpr int kBand = 8;
  LayInBands(pending_.Top(), pending_.Bottom(), h_, kBand, [&](int lo, int hi) {
    for (std::size_t i = 0; i < pending_.Size(); ++i) {
      const Stroke& k = pending_[i];
      if (k.box.top < hi && k.box.bottom >= lo) PaintRows(k, std::max(lo, k.box.top), std::min(hi, k.box.bottom + 1));
    }
  });
  pending_.Clear();
}

bool StrokePainter::Measure(Stroke& k) {
  k.FindCentres();
  FindTints(k);
  const std::vector<StampRow>& stamp = k.shape->rows;
  std::int64_t bad = 0;
  for (std::int64_t s = 1; s <= k.pl; ++s) {
    const int cx = k.centreX[s - 1], cy = k.centreY[s - 1];
    for (std::size_t ri = 0; ri < stamp.size(); ++ri) {
      const int yy = cy + stamp[ri].dy;
      const int c = yy < 0 || yy > h_ - 1 ? 0 : CountRow(k, stamp[ri], cx, yy);
      if (bad + c <= k.budget) {
        bad += c;
        continue;
      }
      k.endStep = s;
      if (k.t >= 1700) {
        k.endRow = static_cast<int>(ri) + 1;
        k.endPixel = 0;
      } else {
        k.endRow = static_cast<int>(ri);
        k.endPixel = c > 0 ? PassingPixel(k, stamp[ri], cx, yy, bad) : 0;
      }
      return false;
    }
  }
  k.endStep = k.pl + 1;
  return true;
}

bool StrokePainter::Walk(Stroke& k) {
  k.FindCentres();
  FindTints(k);
  std::int64_t bad = 0;
  for (std::int64_t s = 1; s <= k.pl && bad <= k.budget; ++s) {
    const int cx = k.centreX[s - 1], cy = k.centreY[s - 1];
    for (const StampRow& row : k.shape->rows) {
      const int yy = cy + row.dy;
      if (yy < 0 || yy > h_ - 1) continue;
      // The row is faded as it is counted, from the same differences, and laid from that.
      const auto [lo, hi] = Inside(row, cx, row.count);
      if (lo >= hi) continue;
      const std::size_t plane = k.Pixels(), i = static_cast<std::size_t>(row.first + lo);
      const int x = cx + row.dxFirst + lo;
      if (faded_.size() < static_cast<std::size_t>(hi - lo)) faded_.resize(static_cast<std::size_t>(row.count));
      const int c = FadeRun(planes_.ScanLine(yy) + x, static_cast<std::size_t>(w_), k.opacity + i,
                            k.shape->alpha.data() + i, k.shade.data() + i, plane, hi - lo, k.fine, k.gentleUpTo,
                            faded_.data());
      const bool within = bad + c <= k.budget;
      const int stop = within || k.t >= 1700 ? hi : std::min(hi, PassingPixel(k, row, cx, yy, bad));
      if (stop > lo) BlendRun(dst_.ScanLine(yy) + 3 * x, faded_.data(), k.tint.data() + 3 * i, plane, stop - lo);
      if (!within) return false;
      bad += c;
    }
  }
  return bad <= k.budget;
}

bool StrokePainter::LaysAt(const Stroke& k, int x, int y, bool measured) {
  if (y < k.box.top || y > k.box.bottom || x < k.box.left || x > k.box.right) return false;
  const std::vector<StampRow>& stamp = k.shape->rows;
  const std::int64_t lastStep = measured ? std::min(k.pl, k.endStep) : k.pl;
  const std::uint8_t* under = At(src_, x, y);
  const std::size_t plane = k.Pixels();
  for (std::int64_t s = 1; s <= lastStep; ++s) {
    const int cx = static_cast<int>((k.x1 * s + (k.pl - s) * k.x0) / k.pl);
    const int cy = static_cast<int>((k.y1 * s + (k.pl - s) * k.y0) / k.pl);
    const int ri = y - cy + k.shape->ry;
    const bool endStep = measured && s == k.endStep;
    if (ri < 0 || ri >= static_cast<int>(stamp.size()) || (endStep && ri > k.endRow)) continue;
    const StampRow& row = stamp[ri];
    const int pi = x - cx - row.dxFirst;
    if (pi < 0 || pi >= (endStep && ri == k.endRow ? std::min(row.count, k.endPixel) : row.count)) continue;
    const std::size_t i = static_cast<std::size_t>(row.first + pi);
    const int diff = std::abs(under[0] - k.shade[i]) + std::abs(under[1] - k.shade[plane + i]) +
                     std::abs(under[2] - k.shade[2 * plane + i]) + 1;
    if (FadedOpacity(k.opacity[i], diff, k.fine, k.gentleUpTo) != 0) return true;
  }
  return false;
}

Waiting StrokePainter::WaitingOn(int x, int y) {
  for (std::size_t i = 0; i < pending_.Size(); ++i)
    if (LaysAt(pending_[i], x, y, true)) return Waiting::kLays;
  for (std::size_t i = 0; i < aheadStrokes_; ++i)
    if (LaysAt(ahead_[i].k, x, y, false)) return Waiting::kMayLay;
  return Waiting::kLeavesWhite;
}

void StrokePainter::DrawAnyPoint(int& x, int& y) {
  // Most attempts end at the edge test after three draws, and the points of a large picture
  // land far apart: the edge magnitude at the point of the attempt that many such attempts
  // later would draw is asked for now.
  constexpr int kAttemptsPrefetched = 12;
  constexpr RandomDrawsAhead kFailedAttempts(3 * kAttemptsPrefetched);
  const DrawnPoint later = PointDrawnFrom(kFailedAttempts(RandSeed), w_ - 2, h_ - 2);
  PrefetchLine(&magnitudes_[static_cast<std::size_t>(later.y + 1) * w_ + later.x + 1]);
  x = Random(w_ - 2) + 1;
  y = Random(h_ - 2) + 1;
}

bool StrokePainter::SearchWhitePoint(int& x, int& y, bool ahead) {
  const std::uint32_t seed = RandSeed;
  for (bool again = true; again;) {
    again = false;
    for (int d = 0; d < 250; ++d) {
      // The pixel a later draw of the search reads is asked for now, as for the edge.
      constexpr RandomDrawsAhead kPointsLater(2 * 8);
      const DrawnPoint later = PointDrawnFrom(kPointsLater(RandSeed), w_ - 2, h_ - 2);
      PrefetchLine(At(dst_, later.x + 1, later.y + 1));
      x = Random(w_ - 2) + 1;
      y = Random(h_ - 2) + 1;
      // A laid pixel keeps no channel at 255, so a pixel painted now stays painted; one still
      // white stays white unless a stroke not yet painted lays it.
      const std::uint8_t* p = At(dst_, x, y);
      if (p[0] != 255 || p[1] != 255 || p[2] != 255) continue;
      if (!pending_.Covers(x, y)) break;
      const Waiting waiting = WaitingOn(x, y);
      if (waiting == Waiting::kLeavesWhite) break;
      if (waiting == Waiting::kLays) continue;
      if (ahead) {
        RandSeed = seed;
        return false;
      }
      Flush();
      RandSeed = seed;
      again = true;
      break;
    }
  }
  return true;
}

Drawing StrokePainter::DrawStroke(int t, Stroke& k, bool ahead) {
  int x = 0, y = 0;
  if (t < 1500)
    DrawAnyPoint(x, y);
  else if (!SearchWhitePoint(x, y, ahead))
    return Drawing::kBlocked;

  // Most attempts end at the edge test, which reads the magnitude alone.
  const int mag = magnitudes_[static_cast<std::size_t>(y) * w_ + x];
  const int r = Random(tb5_);
  if (mag < 10 * tb5_ - r && t < 1700) return Drawing::kNoStroke;
  const Edge edge = EdgeAt(At(src_, x - 1, y - 1), At(src_, x - 1, y), At(src_, x - 1, y + 1));
  ShapeStroke(t, k, x, y, edge.qy, edge.ux, (mag >> 7) + 1);
  return Drawing::kStroke;
}

void StrokePainter::ShapeStroke(int t, Stroke& k, int x, int y, int qy, int ux, int m2) {
  const int divisor = std::min(Random(std::max(0, (lastWidth_ + lastLength_) / 6 - m2 / 4)) + 1, 5);
  const std::uint8_t* colourAt = At(src_, x, y);
  const std::array<int, 3> colour{colourAt[0], colourAt[1], colourAt[2]};
  std::array<int, 3> light{};
  for (int c = 0; c < 3; ++c) light[c] = std::min(255, 2 * colour[c]);
  double a;
  if (m2 <= 1)
    a = Random(628) / 100.0;
  else
    a = static_cast<double>(ArcTan2(static_cast<float>(qy), static_cast<float>(ux))) + 1.5707;
  int len = Random(m2 / 2 + t / 80) + 2;
  int wd = Random(t / 65) + 1;
  if (t >= 1700) {
    len = std::max(std::min(len * 180 / 100, brush_.width), 20);
    wd = std::max(std::min(wd * 220 / 100, brush_.height), 20);
  }
  len *= strokeFactor_;
  wd *= strokeFactor_;

  k.Reset();
  k.t = t;
  const int along = Floor(std::cos(a) * len), across = Floor(std::sin(a) * len);
  k.x0 = x - along;
  k.y0 = y - across;
  k.x1 = x + along;
  k.y1 = y + across;
  if (!previewVariant_) {
    k.x0 = std::min(std::max(k.x0, 0), w_ - 1);
    k.y0 = std::min(std::max(k.y0, 0), h_ - 1);
  }
  if (wd >= brush_.height) wd = brush_.height - 1;
  lastLength_ = len;
  lastWidth_ = wd;
  k.budget = static_cast<std::int64_t>(t > 1700 ? 3 : 1) * wd * len;

  k.fine = t <= t1_ + g3_ + 50 && wd <= 25 && len <= 25 && m2 >= 10;
  k.gentleUpTo = wd < 5 && len < 5 && m2 > 16 ? INT_MAX : g3_;
  std::unique_ptr<StampShape>& shape = shapes_[static_cast<std::size_t>(std::max(wd, -1) + 1)];
  if (!shape) shape = std::make_unique<StampShape>(brush_, wd);
  k.shape = shape.get();
  k.opacity = shape->Opacity(t > 1700 ? 0 : divisor);
  const std::size_t plane = k.Pixels();
  k.shade.resize(3 * plane);
  ShadeStamp(shape->alpha.data(), colour, light, k.shade.data(), static_cast<int>(plane));

  k.pl = Floor(std::sqrt(static_cast<double>(static_cast<std::int64_t>(k.y1 - k.y0) * (k.y1 - k.y0) +
                                             static_cast<std::int64_t>(k.x1 - k.x0) * (k.x1 - k.x0))));
  if (k.pl >= 1 && !shape->rows.empty()) {
    k.box.top = std::max(0, std::min(k.y0, k.y1) - shape->ry);
    k.box.bottom = std::min(h_ - 1, std::max(k.y0, k.y1) + shape->ry - 1);
    k.box.left = std::max(0, std::min(k.x0, k.x1) - shape->rx);
    k.box.right = std::min(w_ - 1, std::max(k.x0, k.x1) + shape->rx - 1);
  }
}

void StrokePainter::Pend(Stroke& k) {
  if (k.box.Empty()) return;
  pending_.Add(k);
  if (pending_.Size() >= 256) Flush();
}

bool StrokePainter::Attempt(int t) { return DrawStroke(t, drawn_, false) == Drawing::kNoStroke || Walk(drawn_); }

void StrokePainter::DropAhead() {
  if (aheadAttempts_.size() > 1)
    ThisThreadsTrials().Batch(static_cast<std::int64_t>(aheadAttempts_.size()), static_cast<std::int64_t>(nextAhead_));
  if (nextAhead_ > 0 && nextAhead_ < aheadAttempts_.size()) {
    const AheadAttempt& used = aheadAttempts_[nextAhead_ - 1];
    aheadSeeds_.CutBefore(nextAhead_);
    lastLength_ = used.lastLengthAfter;
    lastWidth_ = used.lastWidthAfter;
  }
  for (std::size_t i = nextAhead_; i < aheadAttempts_.size(); ++i)
    if (aheadAttempts_[i].stroke >= 0) pending_.Release(ahead_[aheadAttempts_[i].stroke].k.box);
  aheadAttempts_.clear();
  aheadStrokes_ = 0;
  nextAhead_ = 0;
  aheadT_ = -1;
}

void StrokePainter::DrawAhead(int t, std::int64_t most) {
  DropAhead();
  aheadSeeds_.Begin();
  std::int64_t work = 0;
  const std::int64_t workAhead = t < 1500 ? kWorkAhead : kSearchedWorkAhead;
  for (std::int64_t i = 0; i < most && work < workAhead && static_cast<int>(aheadStrokes_) < kStrokesAhead &&
                           aheadAttempts_.size() < kAttemptsAhead;
       ++i) {
    if (aheadStrokes_ == ahead_.size()) ahead_.emplace_back();
    Stroke& k = ahead_[aheadStrokes_].k;
    Drawing drawing = DrawStroke(t, k, true);
    if (drawing == Drawing::kBlocked) {
      if (!aheadAttempts_.empty()) break;
      drawing = DrawStroke(t, k, false);
    }
    aheadAttempts_.push_back({drawing == Drawing::kStroke ? static_cast<int>(aheadStrokes_) : -1, lastLength_, lastWidth_});
    aheadSeeds_.Drawn();
    if (drawing == Drawing::kStroke) {
      pending_.Reserve(k.box);
      ++aheadStrokes_;
      work += k.pl * static_cast<std::int64_t>(k.shape->rows.size() + 1) * (2 * k.shape->rx + 1) + 64;
    } else {
      work += 64;
    }
  }
  ParallelFor(static_cast<int>(aheadStrokes_), 1, [&](int begin, int end) {
    for (int i = begin; i < end; ++i) ahead_[i].withinBudget = Measure(ahead_[i].k);
  });
  aheadT_ = t;
}

bool StrokePainter::AttemptAhead(int t, std::int64_t most) {
  if (aheadT_ != t || nextAhead_ == aheadAttempts_.size()) DrawAhead(t, most);
  const AheadAttempt& a = aheadAttempts_[nextAhead_++];
  if (a.stroke < 0) return true;
  Drawn& d = ahead_[a.stroke];
  pending_.Release(d.k.box);
  Pend(d.k);
  return d.withinBudget;
}

}  // namespace

void Painting10Strokes(EffectContext& ctx, Bitmap& src, Bitmap& dst, int tb1, int tb2, int tb5, int tb3, int tb4) {
  StrokePainter(ctx, src, dst, tb1, tb2, tb5, tb3, tb4, false).Run();
}

void Painting10StrokesPreview(EffectContext& ctx, Bitmap& src, Bitmap& dst, int tb1, int tb2, int tb5, int tb3,
                              int tb4) {
  StrokePainter(ctx, src, dst, tb1, tb2, tb5, tb3, tb4, true).Run();
}

}  // namespace limnara
