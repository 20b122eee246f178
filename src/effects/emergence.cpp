#include "effects/emergence.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "effects/effect_runtime.h"
#include "effects/tone.h"
#include "gfx/batch_scheme.h"
#include "gfx/numeric.h"
#include "gfx/prefetch.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"
#include "gfx/wide_lanes.h"

namespace limnara {

// --- ShadeTriangle ---

namespace {

// Every working value is worked out in double precision and kept in single.
inline float Single(double v) { return static_cast<float>(v); }

struct ShadeFailure {};

struct Edge {
  float x = 0;
  float c[3] = {0, 0, 0};  // blue, green, red
  float dx = 0;
  float dc[3] = {0, 0, 0};

  void Start(const TShadedVertex& from, const TShadedVertex& to, float rows) {
    x = static_cast<float>(from.X);
    const float a[3] = {from.B, from.G, from.R}, b[3] = {to.B, to.G, to.R};
    dx = Single(static_cast<double>(to.X - from.X) / rows);
    for (int i = 0; i < 3; ++i) {
      c[i] = a[i];
      dc[i] = Single((static_cast<double>(b[i]) - a[i]) / rows);
    }
  }
  void Step() {
    x = Single(static_cast<double>(x) + dx);
    for (int i = 0; i < 3; ++i) c[i] = Single(static_cast<double>(c[i]) + dc[i]);
  }
};

inline float RowsBetween(int fromY, int toY) {
  const float d = Single(static_cast<double>(toY) - fromY);
  return d == 0.0f ? 0.001f : d;
}

// Rounding and truncation fail on a value no integer holds, as the run-time's conversions do.
inline std::int64_t Nearest(double v) {
  if (!(std::fabs(v) < 9.0e18)) throw ShadeFailure{};
  return Round64(v);
}
inline std::uint8_t TruncByte(double v) {
  if (!(std::fabs(v) < 9.0e18)) throw ShadeFailure{};
  return static_cast<std::uint8_t>(static_cast<std::int64_t>(v) & 0xFF);
}

// A span whose colours and steps lie far below what a truncation fails on, drawn later.
struct SmallSpan {
  std::uint8_t* row = nullptr;
  std::int64_t count = 0;
  float cur[3], d[3];
  // Whether every colour of the span stays far inside 32 bits, where a truncation to 32 bits
  // has the low byte of one to 64.
  bool InThirtyTwoBits() const {
    bool in = count <= (1 << 16);
    for (int i = 0; i < 3; ++i) in = in && std::fabs(cur[i]) < 1048576.0f && std::fabs(d[i]) < 256.0f;
    return in;
  }
};

// Byte stores may alias anything, so the colours are stepped in locals the compiler keeps in
// registers.
void DrawSpan(SmallSpan& a) {
  float c0 = a.cur[0], c1 = a.cur[1], c2 = a.cur[2];
  std::uint8_t* p = a.row;
  for (std::int64_t x = 0; x < a.count; ++x, p += 3) {
    p[0] = static_cast<std::uint8_t>(static_cast<std::int64_t>(c0) & 0xFF);
    p[1] = static_cast<std::uint8_t>(static_cast<std::int64_t>(c1) & 0xFF);
    p[2] = static_cast<std::uint8_t>(static_cast<std::int64_t>(c2) & 0xFF);
    c0 += a.d[0];
    c1 += a.d[1];
    c2 += a.d[2];
  }
  a.count = 0;
}

#if defined(__SSE2__)
// The three colours of a pixel in the lanes of one register: one step and one truncation for
// the three, the same single-precision sums lane by lane.
struct SpanLanes {
  __m128 cur, d;
  std::uint8_t* p;
  explicit SpanLanes(const SmallSpan& s)
      : cur(_mm_setr_ps(s.cur[0], s.cur[1], s.cur[2], 0)), d(_mm_setr_ps(s.d[0], s.d[1], s.d[2], 0)), p(s.row) {}
  std::uint32_t Next() {
    const __m128i bytes = _mm_and_si128(_mm_cvttps_epi32(cur), _mm_set1_epi32(0xFF));
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(bytes, bytes), bytes);
    cur = _mm_add_ps(cur, d);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(packed));
  }
  // A pixel with a fourth byte the next pixel of the span writes over: one store for three.
  void Pixel() {
    const std::uint32_t v = Next();
    std::memcpy(p, &v, 4);
    p += 3;
  }
  void LastPixel() {
    const std::uint32_t v = Next();
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
  }
};
#endif

// Two spans of other rows side by side: each pixel's colours wait for the step before, so one
// span alone leaves the processor idle for most of each step.
void DrawSpans(SmallSpan& a, SmallSpan& b) {
#if defined(__SSE2__)
  if (a.InThirtyTwoBits() && b.InThirtyTwoBits()) {
    SpanLanes x(a), y(b);
    const std::int64_t na = a.count - 1, nb = b.count - 1, both = std::min(na, nb);
    for (std::int64_t i = 0; i < both; ++i) {
      x.Pixel();
      y.Pixel();
    }
    for (std::int64_t i = std::max<std::int64_t>(both, 0); i < na; ++i) x.Pixel();
    for (std::int64_t i = std::max<std::int64_t>(both, 0); i < nb; ++i) y.Pixel();
    if (na >= 0) x.LastPixel();
    if (nb >= 0) y.LastPixel();
    a.count = b.count = 0;
    return;
  }
#endif
  DrawSpan(a);
  DrawSpan(b);
}

// Row y's span; a small one goes to `small` (which holds none) to be drawn later.
void Span(Bitmap& bmp, std::int64_t y, const Edge& left, const Edge& right, SmallSpan& small) {
  const int bw = bmp.Width();
  const double xl = left.x, xr = right.x;
  float w = Single(xr - xl + 1.0);
  if (w == 0.0f) w = 0.001f;
  float d[3], cur[3];
  for (int i = 0; i < 3; ++i) d[i] = Single((static_cast<double>(right.c[i]) - left.c[i]) / w);
  if (std::isnan(xl) || std::isnan(xr)) throw ShadeFailure{};
  // A span that starts right of the picture or ends left of it has no pixel to draw.
  if (xl >= bw || xr < 0) return;
  std::int64_t first;
  if (xl < 0) {
    first = 0;
    for (int i = 0; i < 3; ++i) cur[i] = Single(static_cast<double>(left.c[i]) + static_cast<double>(d[i]) * std::fabs(xl));
  } else {
    first = Nearest(xl);
    for (int i = 0; i < 3; ++i) cur[i] = left.c[i];
  }
  const std::int64_t last = xr - 1.0 > bw - 1 ? bw - 1 : Nearest(xr) - 1;
  std::uint8_t* row = bmp.ScanLine(static_cast<int>(y));
  // The sum of two singles worked out in double precision and kept in single is the sum in
  // single precision (a double holds more than twice a single's digits), so the step is made
  // in single precision at once. Colours and steps far below what a truncation fails on stay
  // so over the span, which then needs no test per pixel.
  constexpr float kSmall = 16777216.0f;
  bool isSmall = last - first < (std::int64_t{1} << 30);
  for (int i = 0; i < 3; ++i) isSmall = isSmall && std::fabs(cur[i]) < kSmall && std::fabs(d[i]) < kSmall;
  if (isSmall) {
    small.row = row + 3 * first;
    small.count = std::max<std::int64_t>(last - first + 1, 0);
    for (int i = 0; i < 3; ++i) {
      small.cur[i] = cur[i];
      small.d[i] = d[i];
    }
    return;
  }
  for (std::int64_t x = first; x <= last; ++x) {
    std::uint8_t* p = row + 3 * x;
    for (int i = 0; i < 3; ++i) p[i] = TruncByte(cur[i]);
    for (int i = 0; i < 3; ++i) cur[i] += d[i];
  }
}

// Small spans wait in a batch, their rows' divisions overlapping, and are drawn in pairs.
class WaitingSpans {
 public:
  SmallSpan& Room() { return spans_[n_]; }
  // Takes the span Room() received, if it has pixels.
  void Took() {
    if (spans_[n_].count > 0 && ++n_ == kBatch) Draw();
  }
  void Draw() {
    for (int i = 0; i < n_; i += 2) DrawSpans(spans_[i], spans_[i + 1]);
    n_ = 0;
  }

 private:
  static constexpr int kBatch = 8;
  SmallSpan spans_[kBatch];  // beyond the last waiting, an empty one: an odd one's partner
  int n_ = 0;
};

// Rows fromY .. toY - 1; false once a row lies below the picture, which ends the fill. Spans
// waiting are drawn before anything that could fail, so that a fill that fails leaves the
// pixels it would have drawn up to there.
bool Rows(Bitmap& bmp, std::int64_t fromY, std::int64_t toY, Edge& left, Edge& right) {
  const int bh = bmp.Height();
  WaitingSpans waiting;
  try {
    for (std::int64_t y = fromY; y < toY; ++y) {
      if (y > bh - 1) {
        waiting.Draw();
        return false;
      }
      if (y >= 0) {
        Span(bmp, y, left, right, waiting.Room());
        waiting.Took();
      }
      left.Step();
      right.Step();
    }
  } catch (const ShadeFailure&) {
    waiting.Draw();
    throw;
  }
  waiting.Draw();
  return true;
}

}  // namespace

bool ShadeTriangle(Bitmap& bmp, TShadedTriangle k) {
  try {
    int j = 0;
    if (k[1].Y > k[0].Y) j = 1;
    if (k[2].Y > k[j].Y) j = 2;
    if (j != 2) std::swap(k[j], k[2]);
    if (!(k[1].Y > k[0].Y)) std::swap(k[0], k[1]);

    const float dyLong = RowsBetween(k[0].Y, k[2].Y);
    const float dyUpper = RowsBetween(k[0].Y, k[1].Y);
    const bool middleOnRight = static_cast<double>(k[1].X) >
                               static_cast<double>(k[2].X - k[0].X) * dyUpper / dyLong + k[0].X;
    Edge longEdge, shortEdge;
    longEdge.Start(k[0], k[2], dyLong);
    shortEdge.Start(k[0], k[1], dyUpper);
    Edge& left = middleOnRight ? longEdge : shortEdge;
    Edge& right = middleOnRight ? shortEdge : longEdge;

    if (!Rows(bmp, k[0].Y, k[1].Y, left, right)) return true;
    shortEdge.Start(k[1], k[2], RowsBetween(k[1].Y, k[2].Y));
    Rows(bmp, k[1].Y, k[2].Y, left, right);
    return true;
  } catch (const ShadeFailure&) {
    return false;
  }
}

void ShadeTriangle(EffectContext& ctx, Bitmap& bmp, const TShadedTriangle& triangle, bool& messageShown) {
  if (ShadeTriangle(bmp, triangle) || messageShown) return;
  messageShown = true;
  ctx.Application.ShowMessage(kTriangleShadingError);
}

// --- the emergence scheme ---

namespace {

// Over a run of n bytes, the source's distance to the painting goes to `before` and its
// distance to the trial to `after`, in wide vector lanes.
LIMNARA_WIDE_LANES_ROUTINE(void, SumDistances,
                           (const std::uint8_t* __restrict s, const std::uint8_t* __restrict d,
                            const std::uint8_t* __restrict t, int n, std::int64_t& before, std::int64_t& after)) {
  // At most 500 pixels of three bytes of at most 255: the sums of a run fit in 32 bits.
  std::int32_t b = 0, a = 0;
  for (int i = 0; i < n; ++i) {
    b += std::abs(s[i] - d[i]);
    a += std::abs(s[i] - t[i]);
  }
  before += b;
  after += a;
}

// The pixels a trial's polygon paints inside the part of its square it can paint (box), as
// runs of columns row by row: the fill gives a row at most two, each side of the outline one,
// and once gathered a row's runs are merged so that no pixel counts twice.
class PolygonCover {
 public:
  void Start(const TRect& box, const int colour[3]) {
    box_ = box;
    const std::size_t w = static_cast<std::size_t>(std::max(box.Width(), 0)), h = static_cast<std::size_t>(std::max(box.Height(), 0));
    rows_.resize(h);
    for (RowRuns& r : rows_) r.n = 0;
    colour_.resize(3 * w + 3);
    for (int ch = 0; ch < 3; ++ch) colour_[ch] = static_cast<std::uint8_t>(colour[ch]);
    for (std::size_t done = 3; done < 3 * w;) {
      const std::size_t chunk = std::min(done, 3 * w - done);
      std::memcpy(colour_.data() + done, colour_.data(), chunk);
      done += chunk;
    }
  }
  // The polygon of four corners p, filled and outlined as Canvas::Polygon draws it on a
  // picture width x height, whose top left lies at picture point (shiftX, shiftY).
  void Gather(const TPoint (&p)[4], int shiftX, int shiftY, int width, int height) {
    Fill(p, shiftX, shiftY, width, height);
    for (int i = 0; i < 4; ++i) Outline(p[i], p[(i + 1) % 4], shiftX, shiftY, width, height);
    Merge();
  }
  // Columns x0..x1-1 of row y, in picture coordinates; what lies outside the box is left out.
  void Mark(int y, int x0, int x1) {
    if (y < box_.top || y >= box_.bottom) return;
    x0 = std::max(x0, box_.left);
    x1 = std::min(x1, box_.right);
    if (x0 >= x1) return;
    RowRuns& r = rows_[static_cast<std::size_t>(y - box_.top)];
    r.x0[r.n] = x0;
    r.x1[r.n] = x1;
    ++r.n;
  }
  // The fill's runs as ScanPolygonFill finds them, the same crossings worked out alike, but
  // without its edge lists and a call through a std::function for each run, which cost more
  // than the runs of a small polygon. Built for wide lanes for the rounding up of crossings.
  LIMNARA_WIDE_LANES_MEMBER(void, Fill, (const TPoint (&p)[4], int shiftX, int shiftY, int width, int height)) {
    int minY = p[0].y, maxY = p[0].y;
    for (const TPoint& q : p) {
      minY = std::min(minY, q.y);
      maxY = std::max(maxY, q.y);
    }
    for (int y = std::max(minY, 0); y < std::min(maxY, height); ++y) {
      const double sy = y + 0.5;
      double xs[4];
      int n = 0;
      for (int i = 0; i < 4; ++i) {
        const TPoint a = p[i], b = p[(i + 1) % 4];
        if (a.y == b.y || y < std::min(a.y, b.y) || y >= std::max(a.y, b.y)) continue;
        const double v = EdgeCrossing(a, b, sy);
        int j = n++;
        for (; j > 0 && v < xs[j - 1]; --j) xs[j] = xs[j - 1];
        xs[j] = v;
      }
      for (int k = 0; k + 1 < n; k += 2) {
        const int x0 = CrossingColumn(xs[k]), x1 = CrossingColumn(xs[k + 1]);
        Mark(y + shiftY, std::max(x0, 0) + shiftX, std::min(x1, width) + shiftX);
      }
    }
  }
  // The pixels ForEachLinePixel gives from a to b, a row's run at a time: within a row the
  // line only steps across, and the steps it makes there are counted from its error term
  // instead of taken one by one.
  void Outline(TPoint a, TPoint b, int shiftX, int shiftY, int width, int height) {
    const int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int err = dx + dy, x = a.x, y = a.y;
    while (x != b.x || y != b.y) {
      // A step across only while 2 err > dx; each takes dy off err.
      int across = 0;
      if (2 * err > dx) across = dy == 0 ? std::abs(b.x - x) : (2 * err - dx + (-2 * dy) - 1) / (-2 * dy);
      if (y == b.y) across = std::min(across, std::abs(b.x - x));
      const int last = x + sx * across;
      const bool ends = last == b.x && y == b.y;  // the end point is left out
      const int shown = ends ? last - sx : last;
      if (y >= 0 && y < height && !(ends && across == 0)) {
        const int lo = std::max(std::min(x, shown), 0), hi = std::min(std::max(x, shown) + 1, width);
        if (lo < hi) Mark(y + shiftY, lo + shiftX, hi + shiftX);
      }
      if (ends) break;
      err += across * dy;
      x = last;
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y += sy;
      }
    }
  }
  // Sorts and merges each row's runs once all are in.
  void Merge() {
    for (RowRuns& r : rows_) {
      for (int k = 1; k < r.n; ++k) {
        const int a = r.x0[k], b = r.x1[k];
        int j = k;
        for (; j > 0 && a < r.x0[j - 1]; --j) {
          r.x0[j] = r.x0[j - 1];
          r.x1[j] = r.x1[j - 1];
        }
        r.x0[j] = a;
        r.x1[j] = b;
      }
      int m = 0;
      for (int k = 0; k < r.n; ++k) {
        if (m > 0 && r.x0[k] <= r.x1[m - 1]) {
          r.x1[m - 1] = std::max(r.x1[m - 1], r.x1[k]);
        } else {
          r.x0[m] = r.x0[k];
          r.x1[m] = r.x1[k];
          ++m;
        }
      }
      r.n = m;
    }
  }
  // Row y's merged runs, each(x0, x1) for columns x0..x1-1.
  template <class Each>
  void ForRuns(int y, Each&& each) const {
    const RowRuns& r = rows_[static_cast<std::size_t>(y - box_.top)];
    for (int k = 0; k < r.n; ++k) each(r.x0[k], r.x1[k]);
  }
  // The polygon's colour from column x on.
  const std::uint8_t* Colour(int x) const { return colour_.data() + 3 * (x - box_.left); }
  // The covered pixels of Dst take the polygon's colour.
  void Lay(const std::vector<std::uint8_t*>& rows) const {
    for (int y = box_.top; y < box_.bottom; ++y)
      ForRuns(y, [&](int from, int to) {
        std::memcpy(rows[static_cast<std::size_t>(y)] + 3 * from, Colour(from), 3 * static_cast<std::size_t>(to - from));
      });
  }

 private:
  struct RowRuns {
    int n = 0;
    int x0[6], x1[6];  // two runs of the fill and one of each side of the outline
  };
  TRect box_;
  std::vector<RowRuns> rows_;
  std::vector<std::uint8_t> colour_;
};

enum class Pieces { Polygons, Triangles };

class Emergence {
 public:
  Emergence(EffectContext& ctx, Bitmap& src, Bitmap& dst, Pieces pieces)
      : ctx_(ctx), src_(src), dst_(dst), pieces_(pieces) {}

  void Run();

 private:
  // A polygon drawn for a trial: its corners and colour, the square of the trial and the part
  // of it the polygon can paint.
  struct PolygonTrial {
    TPoint corners[4];
    int colour[3];
    int left, top, right, bottom;
    TRect cornersBox, box;
  };
  // An attempt drawn ahead of its turn, its trial measured on the painting as it was then.
  struct DrawnAttempt {
    int c = 0, k = 0;
    bool found = false;
    bool better = false;
    std::vector<TPoint> points;  // the points the search read
    PolygonTrial trial{};
    PolygonCover cover;
  };

  void BuildEdgeMap();
  int RangeOf(int c) const;
  int AttemptsOf(int c, int multiplier, int base) const;
  // One attempt of iteration c, the k-th of it; returns whether the search found a point.
  bool Attempt(int c, int k, int multiplier, int base);
  // The search for a point; the points it reads go to `read` when given.
  bool Search(int c, int& x, int& y, std::vector<TPoint>* read) const;
  PolygonTrial DrawPolygon(int x, int y, int range, int half) const;
  // Whether the polygon brings the trial square closer to the source; `cover` then holds the
  // pixels it paints.
  bool Measure(const PolygonTrial& trial, int range, PolygonCover& cover) const;
  void LayPolygon(int x, int y, int range, int half);
  // The attempts ahead: drawn in order on the calling thread, their trials measured side by
  // side, and taken in order as long as no polygon laid since changed what one of them read.
  bool AttemptAhead(int c, int k, int multiplier, int base);
  void DrawAhead(int c, int k, int multiplier, int base);
  // Lays the polygons that attempts drawn ahead brought, which wait until the painting is read.
  void LayDrawnAhead();
  void LayTriangle(int x, int y, int range, int half);
  void Refused();
  void Accepted() { refusals_ = 0; }
  const std::uint8_t* SrcAt(int x, int y) const { return srcRows_[y] + 3 * x; }
  TShadedVertex Corner(int x, int y) const {
    const std::uint8_t* p = SrcAt(x, y);
    return {x, y, static_cast<float>(p[2]), static_cast<float>(p[1]), static_cast<float>(p[0])};
  }
  // The part of the scratch square at (left, top) that a piece whose corners span the box
  // (minX, minY)..(maxX, maxY), widened by margin, can paint: in picture coordinates, right
  // and bottom exclusive. Elsewhere the scratch would only hold the canvas's own pixels, which
  // add the same to both sides of a comparison and draw back what is there.
  TRect PaintedBox(int minX, int minY, int maxX, int maxY, int margin, int left, int top, int range) const;
  // Makes the scratch range x range and copies Dst's part `box` into it, the scratch's top left
  // lying at picture point (left, top).
  void LoadScratch(Bitmap& scratch, int range, int left, int top, const TRect& box) const;
  void DrawScratchBack(int left, int top, const TRect& box);

  EffectContext& ctx_;
  Bitmap& src_;
  Bitmap& dst_;
  const Pieces pieces_;
  int w_ = 0, h_ = 0;
  int tb1_ = 0, tb2_ = 0, tb3_ = 0, tb4_ = 0;
  int n_ = 0;
  int refusals_ = 0;
  bool triangleMessageShown_ = false;
  std::vector<const std::uint8_t*> srcRows_;
  std::vector<std::uint8_t*> dstRows_;
  std::vector<std::uint8_t> edges_;
  Bitmap scratch_;
  PolygonCover cover_;
  bool drawAhead_ = false;
  std::vector<DrawnAttempt> ahead_;  // the first aheadCount_ are drawn; the others keep their room
  std::size_t aheadCount_ = 0, nextAhead_ = 0, aheadSize_ = 16;
  DrawnSeeds aheadSeeds_;  // of the first aheadCount_
  std::vector<TRect> laidSince_;  // the boxes of the polygons laid from attempts drawn ahead
  std::vector<std::size_t> toLay_;  // those of them waiting to be laid
};

void Emergence::Run() {
  MainWindowServices& form1 = ctx_.Form1;
  ParamsWindowServices& form4 = ctx_.Form4;
  if (ctx_.TB(4) < ctx_.TB(3)) form4.SetPosition(TrackBar::TB4, ctx_.TB(3));
  w_ = src_.Width();
  h_ = src_.Height();
  if (dst_.Format() != PixelFormat::pf24bit) dst_.SetPixelFormat(PixelFormat::pf24bit);
  if (dst_.Width() != w_ || dst_.Height() != h_) dst_.SetSize(w_, h_);
  dst_.canvas().Brush.Color = clBlack;
  dst_.canvas().Brush.Style = BrushStyle::bsSolid;
  dst_.canvas().FillRect({0, 0, w_, h_});
  form4.SetEffect(pieces_ == Pieces::Polygons ? TEffectKind::Emergence : TEffectKind::Emergence2);
  StartPreviewProgress(ctx_);
  RandSeed = 1969;
  int multiplier = 1;
  if (src_.Empty()) return;

  srcRows_.resize(h_);
  dstRows_.resize(h_);
  for (int y = 0; y < h_; ++y) {
    srcRows_[y] = src_.ScanLine(y);
    dstRows_[y] = dst_.ScanLine(y);
  }
  BuildEdgeMap();

  EnhanceContrast(ctx_, src_, ctx_.TB(5) * 2);
  AdjustBrightness(src_, ctx_.TB(5) / 8);

  tb1_ = ctx_.TB(1);
  tb2_ = ctx_.TB(2);
  tb3_ = ctx_.TB(3);
  tb4_ = std::max(ctx_.TB(4), tb3_);
  const int base = ctx_.PreviewMode() ? 0 : (w_ / 102 + h_ / 77) / 20 + 2;
  n_ = tb2_ * 128 + (pieces_ == Pieces::Polygons ? 4000 : 5000);
  ReportProgress(ctx_, 0, n_, 1, 1);
  if (form4.Label6Caption() == "MAX") multiplier = 3;
  refusals_ = 0;
  // Attempts are drawn ahead where the largest trial squares are small beside the picture:
  // elsewhere most polygons laid meet the later attempts, which are then drawn again.
  const std::int64_t largest = 2 * tb4_ + 20;
  drawAhead_ = pieces_ == Pieces::Polygons && ThreadCount() > 1 &&
               static_cast<std::int64_t>(w_) * h_ >= 32 * largest * largest;

  WorkingDisplay display(form1, dst_);
  for (int c = n_; c >= 0; --c) {
    if (c % 300 == 0) {
      scratch_ = Bitmap();
      ctx_.ProcessMessages();
    }
    if (c % 100 == 0) {
      if (c % 500 == 0) ReportProgress(ctx_, n_ - c, n_, 1, 1);
      ctx_.ProcessMessages();
      if (ctx_.CancelRequested()) break;
    }
    const int attempts = AttemptsOf(c, multiplier, base);
    bool cancelled = false;
    for (int k = 0; k < attempts; ++k) {
      const bool found = Attempt(c, k, multiplier, base);
      if (k % 50 != 0) continue;
      if (found && c % 250 == 0) {
        LayDrawnAhead();
        ReportProgress(ctx_, n_ - c, n_, 1, 1);
        const bool sameSize = dst_.Width() == form1.Image2().Width() && dst_.Height() == form1.Image2().Height();
        if (!ctx_.PreviewMode() && !form1.RetouchMode) {
          // Only for the display (the finishing replaces the result pane's picture), and a copy
          // of a large picture costs more than a paint: it waits for a paint that shows.
          if ((pieces_ == Pieces::Polygons || sameSize) && form1.PartialResultDue()) display.Show();
        } else if (c % 1000 == 0 && !form1.RetouchMode && ctx_.PreviewMode()) {
          ShowInPreview(ctx_, dst_);
          DrawPreviewProgress(ctx_, static_cast<int>(static_cast<std::int64_t>(n_ - c) * 200 / n_));
        }
      }
      ctx_.ProcessMessages();
      if (ctx_.CancelRequested()) {
        cancelled = true;
        break;
      }
    }
    if (cancelled) break;
  }
  LayDrawnAhead();
  scratch_ = Bitmap();
  if (ctx_.CancelRequested()) ReportProgress(ctx_, 110, 100, 1, 1);
}

void Emergence::BuildEdgeMap() {
  edges_.assign(static_cast<std::size_t>(w_) * h_, 0);
  for (int y = 1; y <= h_ - 2; ++y) {
    const std::uint8_t* above = srcRows_[y - 1];
    const std::uint8_t* row = srcRows_[y];
    const std::uint8_t* below = srcRows_[y + 1];
    std::uint8_t* e = edges_.data() + static_cast<std::size_t>(y) * w_;
    for (int x = 1; x <= w_ - 2; ++x) {
      int sum = 0;
      for (int ch = 0; ch < 3; ++ch) {
        const int i = 3 * x + ch;
        const int around = above[i - 3] + above[i] + above[i + 3] + row[i - 3] + row[i + 3] + below[i - 3] +
                           below[i] + below[i + 3];
        sum += std::abs(row[i] - around / 8);
      }
      e[x] = static_cast<std::uint8_t>(sum / 3);
    }
  }
}

int Emergence::RangeOf(int c) const {
  if (c > tb2_ * 128 + 2000) return 1000;
  return std::min((c >> 7) + 2 * tb3_ + 20, 2 * tb4_ + 20);
}

int Emergence::AttemptsOf(int c, int multiplier, int base) const {
  const int growth = c < 7000 ? (7000 - c) / (1315 - 5 * tb2_) : 0;
  return multiplier * growth * base + 1;
}

bool Emergence::Search(int c, int& x, int& y, std::vector<TPoint>* read) const {
  // A point where the canvas still differs from the source, or the source has detail.
  const int wanted = tb1_ - (c >> 8);
  int score = -100000, draws = 0;
  while (score <= wanted && draws <= 75) {
    if (read) {
      // The points land far apart: the pixels of the draw eight later are asked for now.
      constexpr RandomDrawsAhead kPointsLater(2 * 8);
      const DrawnPoint later = PointDrawnFrom(kPointsLater(RandSeed), w_, h_);
      PrefetchLine(SrcAt(later.x, later.y));
      PrefetchLine(dstRows_[later.y] + 3 * later.x);
      PrefetchLine(edges_.data() + static_cast<std::size_t>(later.y) * w_ + later.x);
    }
    x = Random(w_);
    y = Random(h_);
    if (read) read->push_back({x, y});
    const std::uint8_t* s = SrcAt(x, y);
    const std::uint8_t* d = dstRows_[y] + 3 * x;
    score = std::abs(s[0] - d[0]) + std::abs(s[1] - d[1]) + std::abs(s[2] - d[2]) +
            edges_[static_cast<std::size_t>(y) * w_ + x];
    ++draws;
  }
  return draws < 75;
}

bool Emergence::Attempt(int c, int k, int multiplier, int base) {
  const int range = RangeOf(c);
  if (drawAhead_ && range <= 500) return AttemptAhead(c, k, multiplier, base);
  // An attempt made now drops those drawn ahead (the generator is where the last one taken
  // left it).
  LayDrawnAhead();
  aheadCount_ = nextAhead_ = 0;
  const int half = range >> 1;
  int x = 0, y = 0;
  if (!Search(c, x, y, nullptr)) return false;
  if (pieces_ == Pieces::Polygons)
    LayPolygon(x, y, range, half);
  else
    LayTriangle(x, y, range, half);
  return true;
}

void Emergence::LayDrawnAhead() {
  // A few boxes are copied on the calling thread: waking the others would cost more.
  std::int64_t bytes = 0;
  for (const std::size_t i : toLay_) bytes += 3 * static_cast<std::int64_t>(ahead_[i].trial.box.Width()) * ahead_[i].trial.box.Height();
  const int grain = bytes < (std::int64_t{1} << 18) ? static_cast<int>(toLay_.size()) : 1;
  ParallelFor(static_cast<int>(toLay_.size()), grain, [&](int begin, int end) {
    for (int i = begin; i < end; ++i) {
      const DrawnAttempt& a = ahead_[toLay_[i]];
      a.cover.Lay(dstRows_);
    }
  });
  toLay_.clear();
}

void Emergence::DrawAhead(int c, int k, int multiplier, int base) {
  // As many as the last batch used, and twice that, up to 64: on a small picture most
  // polygons laid meet the later attempts, which are drawn again.
  constexpr std::size_t kMostAhead = 64;
  if (aheadCount_ > 0)
    aheadSize_ = std::clamp<std::size_t>(nextAhead_ == aheadCount_ ? 2 * aheadCount_ : 2 * nextAhead_, 2, kMostAhead);
  LayDrawnAhead();
  aheadSeeds_.Begin();
  aheadCount_ = nextAhead_ = 0;
  laidSince_.clear();
  while (aheadCount_ < aheadSize_ && c >= 0) {
    const int range = RangeOf(c);
    if (range > 500) break;
    if (aheadCount_ == ahead_.size()) ahead_.emplace_back();
    DrawnAttempt& a = ahead_[aheadCount_++];
    a.c = c;
    a.k = k;
    a.points.clear();
    int x = 0, y = 0;
    a.found = Search(c, x, y, &a.points);
    if (a.found) a.trial = DrawPolygon(x, y, range, range >> 1);
    aheadSeeds_.Drawn();
    if (++k == AttemptsOf(c, multiplier, base)) {
      k = 0;
      --c;
    }
  }
  ParallelFor(static_cast<int>(aheadCount_), 1, [&](int begin, int end) {
    for (int i = begin; i < end; ++i) {
      DrawnAttempt& a = ahead_[i];
      if (a.found) a.better = Measure(a.trial, RangeOf(a.c), a.cover);
    }
  });
  aheadSeeds_.CutBefore(0);
}

bool Emergence::AttemptAhead(int c, int k, int multiplier, int base) {
  auto stale = [&](const DrawnAttempt& a) {
    for (const TRect& r : laidSince_) {
      if (a.found && r.left < a.trial.box.right && a.trial.box.left < r.right && r.top < a.trial.box.bottom &&
          a.trial.box.top < r.bottom)
        return true;
      for (const TPoint& p : a.points)
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return true;
    }
    return false;
  };
  // Drawing ahead leaves the generator as it found it, where the last attempt taken left it.
  if (nextAhead_ == aheadCount_ || ahead_[nextAhead_].c != c || ahead_[nextAhead_].k != k || stale(ahead_[nextAhead_]))
    DrawAhead(c, k, multiplier, base);
  RandSeed = aheadSeeds_.After(nextAhead_);
  DrawnAttempt& a = ahead_[nextAhead_++];
  if (!a.found) return false;
  if (a.better) {
    // Laid with the others of its batch before the painting is read again: the boxes of the
    // polygons a batch lays never meet, so they are copied side by side.
    laidSince_.push_back(a.trial.box);
    toLay_.push_back(nextAhead_ - 1);
    Accepted();
  } else {
    Refused();
  }
  return true;
}

TRect Emergence::PaintedBox(int minX, int minY, int maxX, int maxY, int margin, int left, int top, int range) const {
  return {std::max(minX - margin, left), std::max(minY - margin, top), std::min({maxX + 1 + margin, left + range, w_}),
          std::min({maxY + 1 + margin, top + range, h_})};
}

void Emergence::LoadScratch(Bitmap& scratch, int range, int left, int top, const TRect& box) const {
  if (scratch.Width() != range) scratch.SetSize(range, range);
  scratch.canvas().BitBlt(box.left - left, box.top - top, box.Width(), box.Height(), dst_, box.left, box.top);
}

void Emergence::DrawScratchBack(int left, int top, const TRect& box) {
  dst_.canvas().BitBlt(box.left, box.top, box.Width(), box.Height(), scratch_, box.left - left, box.top - top);
}

Emergence::PolygonTrial Emergence::DrawPolygon(int x, int y, int range, int half) const {
  PolygonTrial t;
  const int x1 = ClampInt(Random(range) + x - half, 0, w_ - 1);
  const int x2 = ClampInt(Random(range) + x - half, 0, w_ - 1);
  const int x3 = ClampInt(Random(range) + x - half, 0, w_ - 1);
  const int y1 = ClampInt(Random(range - 7) + y - half, 0, h_ - 1);
  const int y2 = ClampInt(Random(range) + y - half, 0, h_ - 1);
  const int y3 = ClampInt(Random(range) + y - half, 0, h_ - 1);
  t.corners[0] = {x, y};
  t.corners[1] = {x1, y1};
  t.corners[2] = {x2, y2};
  t.corners[3] = {x3, y3};
  for (int ch = 0; ch < 3; ++ch)
    t.colour[ch] = (SrcAt(x, y)[ch] + SrcAt(x1, y1)[ch] + SrcAt(x2, y2)[ch] + SrcAt(x3, y3)[ch]) / 4;
  t.left = std::max(x - half, 0);
  t.top = std::max(y - half, 0);
  t.right = std::min(x + half, w_);
  t.bottom = std::min(y + half, h_);
  int minX = x, maxX = x, minY = y, maxY = y;
  for (const TPoint& c : t.corners) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  // The fill and the outline stay within the corners' box.
  t.cornersBox = {minX, minY, maxX + 1, maxY + 1};
  t.box = PaintedBox(minX, minY, maxX, maxY, 0, t.left, t.top, range);
  return t;
}

bool Emergence::Measure(const PolygonTrial& t, int range, PolygonCover& cover) const {
  // The polygon is worked out as the scratch square of the trial would take it: drawn there
  // with its corners shifted by the square's top left, clipped to the square, and laid back
  // only within the box. Elsewhere in the box the square would hold the painting's own
  // pixels, which add the same to both sums and lay what is there already, so only the
  // polygon's pixels are compared and laid.
  cover.Start(t.box, t.colour);
  TPoint shifted[4];
  for (int i = 0; i < 4; ++i) shifted[i] = {t.corners[i].x - t.left, t.corners[i].y - t.top};
  cover.Gather(shifted, t.left, t.top, range, range);

  std::int64_t before = 0, after = 0;
  const TRect& box = t.box;
  for (int j = std::max(t.top, box.top); j < std::min(t.bottom, box.bottom); ++j)
    cover.ForRuns(j, [&](int x0, int x1) {
      const int fromX = std::max(t.left, x0), toX = std::min(t.right, x1);
      if (toX > fromX)
        SumDistances(srcRows_[j] + 3 * fromX, dstRows_[j] + 3 * fromX, cover.Colour(fromX), 3 * (toX - fromX),
                     before, after);
    });
  return after < before;
}

void Emergence::LayPolygon(int x, int y, int range, int half) {
  const PolygonTrial t = DrawPolygon(x, y, range, half);
  if (range > 500) {
    const TColor p = RGB(t.colour[2], t.colour[1], t.colour[0]);
    Canvas& canvas = dst_.canvas();
    canvas.Brush.Color = p;
    canvas.Pen.Color = p;
    if (canvas.Pen.Style != PenStyle::psSolid) {
      canvas.Polygon(t.corners);
      return;
    }
    // Fill and outline share the colour: the pixels either covers take it once.
    cover_.Start(t.cornersBox, t.colour);
    cover_.Gather(t.corners, 0, 0, w_, h_);
    cover_.Lay(dstRows_);
    return;
  }
  if (Measure(t, range, cover_)) {
    cover_.Lay(dstRows_);
    Accepted();
  } else {
    Refused();
  }
}

void Emergence::LayTriangle(int x, int y, int range, int half) {
  const int reach = range - range / 16, offset = range / 16;
  const int x1 = ClampInt(Random(reach) + offset + x - half, 0, w_ - 1);
  const int x2 = ClampInt(Random(reach) + offset + x - half, 0, w_ - 1);
  const int y1 = ClampInt(Random(reach) + offset + y - half, 0, h_ - 1);
  const int y2 = ClampInt(Random(reach) + offset + y - half, 0, h_ - 1);
  const TShadedTriangle triangle = {Corner(x, y), Corner(x1, y1), Corner(x2, y2)};

  if (range > 500) {
    ShadeTriangle(ctx_, dst_, triangle, triangleMessageShown_);
    return;
  }
  const int left = std::max(x - half, 0), top = std::max(y - half, 0);
  const int right = std::min(x + half, w_), bottom = std::min(y + half, h_);
  // The spans follow edges stepped in single precision, which may stray a little from the
  // corners' columns: a margin of two pixels holds them (the steps stay within a scratch of
  // at most 500 rows and columns, where the drift is a small fraction of a pixel).
  const TRect box = PaintedBox(std::min({x, x1, x2}), std::min({y, y1, y2}), std::max({x, x1, x2}),
                               std::max({y, y1, y2}), 2, left, top, range);
  LoadScratch(scratch_, range, left, top, box);
  TShadedTriangle shifted = triangle;
  for (TShadedVertex& v : shifted) {
    v.X -= left;
    v.Y -= top;
  }
  ShadeTriangle(ctx_, scratch_, shifted, triangleMessageShown_);

  // The whole box is compared; the triangle must win by a margin that grows with its range.
  // Pixels the triangle left alone add the same to both sums, so only its box is summed.
  std::int64_t before = -static_cast<std::int64_t>(tb1_ / 8) * range, after = 0;
  const int fromX = std::max(left, box.left), toX = std::min(right, box.right);
  for (int j = std::max(top, box.top); toX > fromX && j < std::min(bottom, box.bottom); ++j)
    SumDistances(srcRows_[j] + 3 * fromX, dstRows_[j] + 3 * fromX, scratch_.ScanLine(j - top) + 3 * (fromX - left),
                 3 * (toX - fromX), before, after);
  if (after < before) {
    DrawScratchBack(left, top, box);
    Accepted();
  } else {
    Refused();
  }
}

void Emergence::Refused() {
  if (++refusals_ < 800) return;
  // Nothing more is laid: the run stops at its next poll. A full run asks for the
  // drawing-parameters window once it has ended instead of showing it now, which would turn
  // the rest of the run into a preview; the preview's own window just comes to the front.
  ctx_.Form2.CancelRequested = true;
  if (ctx_.Form1.RetouchMode) return;
  if (ctx_.PreviewMode())
    ctx_.Form4.Show();
  else
    ctx_.Form1.ShowParamsAgain = true;
}

}  // namespace

void RandomPolygons(EffectContext& ctx, Bitmap& src, Bitmap& dst) {
  Emergence run(ctx, src, dst, Pieces::Polygons);
  run.Run();
}

void ShadedTriangles(EffectContext& ctx, Bitmap& src, Bitmap& dst) {
  Emergence run(ctx, src, dst, Pieces::Triangles);
  run.Run();
}

}  // namespace limnara
