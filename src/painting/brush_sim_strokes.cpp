#include "painting/brush_sim_strokes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <mutex>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <thread>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/neighbourhood_filters.h"
#include "effects/tone.h"
#include "gfx/batch_scheme.h"
#include "gfx/numeric.h"
#include "gfx/prefetch.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"
#include "gfx/wide_lanes.h"

namespace limnara {

namespace {

constexpr int kPasses = 500;
constexpr int kGuardFrom = 15;   // from this pass on a stroke must lower the error to stay
constexpr int kMediumFrom = 50;  // brushes change at these passes
constexpr int kSmallFrom = 400;
constexpr int kCellSize = 40;  // underpainting cells on the half canvas
constexpr int kBandRows = 8;   // the least band of rows a thread lays strokes in

// A brush as the stamps read it: its colour bytes, which every stroke tints anew, and its
// alpha repeated for each of a pixel's three colour bytes. A brush pixel of alpha 0 leaves the
// canvas as it was, whatever its colour, so only the columns from each row's first pixel of
// some alpha to its last are stamped, and those pixels alone are tinted.
struct WorkingBrush {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> colour;  // blue, green, red per pixel, row by row
  std::vector<std::uint8_t> alpha;
  std::vector<int> spanLeft, spanRight;  // per row, right excluded; equal where a row has no alpha

  void Load(const Bitmap& picture) {
    width = picture.Width();
    height = picture.Height();
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 3;
    colour.resize(bytes);
    alpha.resize(bytes);
    const bool hasAlpha = picture.Format() == PixelFormat::pf32bit;
    const int bpp = picture.BytesPerPixel();
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* p = picture.ScanLine(y);
      std::uint8_t* c = colour.data() + static_cast<std::size_t>(y) * width * 3;
      std::uint8_t* a = alpha.data() + static_cast<std::size_t>(y) * width * 3;
      for (int x = 0; x < width; ++x, p += bpp, c += 3, a += 3) {
        c[0] = p[0];
        c[1] = p[1];
        c[2] = p[2];
        a[0] = a[1] = a[2] = hasAlpha ? p[3] : 255;
      }
    }
    spanLeft.assign(height, 0);
    spanRight.assign(height, 0);
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* a = alpha.data() + static_cast<std::size_t>(y) * width * 3;
      int left = 0, right = width;
      while (left < width && a[left * 3] == 0) ++left;
      while (right > left && a[(right - 1) * 3] == 0) --right;
      if (left < right) {
        spanLeft[y] = left;
        spanRight[y] = right;
      }
    }
  }
  bool Covers(int bx, int by) const { return alpha[(static_cast<std::size_t>(by) * width + bx) * 3] != 0; }
};

// A brush as one stamp reads it: the colour bytes of one stroke and the alpha of its brush.
struct BrushView {
  int width = 0;
  int height = 0;
  const std::uint8_t* colour = nullptr;
  const std::uint8_t* alpha = nullptr;
  const int* spanLeft = nullptr;
  const int* spanRight = nullptr;
};

// The brush's shape with the colours of one stroke.
BrushView ViewOf(const WorkingBrush& brush, const std::uint8_t* colour) {
  return {brush.width, brush.height, colour, brush.alpha.data(), brush.spanLeft.data(), brush.spanRight.data()};
}

// Row access to a 24-bit picture that strokes are stamped on.
struct Surface {
  explicit Surface(Bitmap& bmp)
      : base(bmp.Height() > 0 ? bmp.ScanLine(0) : nullptr), stride(bmp.Stride()), width(bmp.Width()),
        height(bmp.Height()) {}
  std::uint8_t* Row(int y) const { return base + y * stride; }
  std::uint8_t* base;
  std::ptrdiff_t stride;
  int width;
  int height;
};

// A rectangle of pixels, right and bottom edges excluded.
struct Area {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return left >= right || top >= bottom; }
  bool Meets(const Area& o) const {
    return !Empty() && !o.Empty() && left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
};

// x div 255 for x up to 65,280 (255 x 255 at most here), in 16-bit arithmetic throughout, so
// that the stamps' loop runs on 16-bit lanes: no sum below passes 65,535.
inline std::uint16_t Div255(std::uint16_t x) {
  const std::uint16_t sum = static_cast<std::uint16_t>(static_cast<std::uint16_t>(x + 1u) + static_cast<std::uint16_t>(x >> 8));
  return static_cast<std::uint16_t>(sum >> 8);
}

// Stamps the brush with its top-left corner at (sx, sy), on the pixels of `clip` only (which
// lies on the surface). A brush pixel of alpha 0 leaves its canvas pixel exactly as it was
// through both blends, so each row's span of the brush is blended without a test.
LIMNARA_WIDE_LANES_OVERLOAD(void, Stamp,
                            (const Surface& canvas, const BrushView& brush, int sx, int sy, int opacity,
                             const Area& clip),
                            (canvas, brush, sx, sy, opacity, clip)) {
  const int bx0 = std::max(0, clip.left - sx), bx1 = std::min(brush.width, clip.right - sx);
  const int by0 = std::max(0, clip.top - sy), by1 = std::min(brush.height, clip.bottom - sy);
  if (bx0 >= bx1 || by0 >= by1) return;
  const std::uint16_t o = static_cast<std::uint16_t>(opacity),
                      keep = static_cast<std::uint16_t>(255 - opacity);
  for (int by = by0; by < by1; ++by) {
    const int left = std::max(bx0, brush.spanLeft[by]), right = std::min(bx1, brush.spanRight[by]);
    if (left >= right) continue;
    const int bytes = (right - left) * 3;
    std::uint8_t* __restrict p = canvas.Row(sy + by) + static_cast<std::ptrdiff_t>(sx + left) * 3;
    const std::size_t from = (static_cast<std::size_t>(by) * brush.width + left) * 3;
    const std::uint8_t* __restrict col = brush.colour + from;
    const std::uint8_t* __restrict al = brush.alpha + from;
    // Both blends stay within 16 bits (at most 255 x 255), so the loop runs on 16-bit lanes.
    for (int i = 0; i < bytes; ++i) {
      const std::uint16_t v = p[i], a = al[i];
      const std::uint16_t c = Div255(static_cast<std::uint16_t>(static_cast<std::uint16_t>((255 - a) * v) +
                                                                static_cast<std::uint16_t>(col[i] * a)));
      p[i] = static_cast<std::uint8_t>(
          Div255(static_cast<std::uint16_t>(static_cast<std::uint16_t>(keep * v) + static_cast<std::uint16_t>(o * c))));
    }
  }
}

void Stamp(const Surface& canvas, const BrushView& brush, int sx, int sy, int opacity) {
  Stamp(canvas, brush, sx, sy, opacity, {0, 0, canvas.width, canvas.height});
}

// How a stroke's direction wanders: when a Random(100) draw exceeds `above`, the drift
// changes by RandomReal * spread - centre.
struct Wander {
  int above;
  double spread;
  double centre;
};
constexpr Wander kUnderpaintingWander{74, 0.003, 0.0015};
constexpr Wander kGuardedWander{80, 0.003, 0.0015};
constexpr Wander kFreeWander{85, 0.002, 0.001};

// Where the n + 1 stamps of a stroke from (x, y) go; each step is measured along the current
// direction from the start, so the stroke bends as its direction drifts. Only the direction
// draws from the generator, so the places are known before any stamp is laid.
void StrokePlaces(int x, int y, float a, float d, int n, Wander wander, std::vector<TPoint>& places) {
  for (int t = 0; t <= n; ++t) {
    const int sx = x + Floor(t * std::cos(static_cast<double>(a)));
    const int sy = y + Floor(t * std::sin(static_cast<double>(a)));
    if (Random(100) > wander.above) d = static_cast<float>(d + RandomReal() * wander.spread - wander.centre);
    a = static_cast<float>(static_cast<double>(a) + d);
    places.push_back({sx, sy});
  }
}

inline std::uint32_t RowError(const std::uint8_t* c, const std::uint8_t* s, int bytes) {
  std::uint32_t sum = 0;
  for (int i = 0; i < bytes; ++i) sum += static_cast<std::uint32_t>(std::abs(c[i] - s[i]));
  return sum;
}

// The tint's draws for the brush pixels over the canvas, row by row: whether the pixel's noise
// darkens it (and by how much), then whether it takes the stroke's centre colour.
// pixel(bx, by, x, y, noise, flat, darkens) sees each in order. darkensAt(first, bx, by) says
// whether the pixel whose first draw left the generator in `first` darkens: the test of that
// draw, or its answer recorded when the draws were passed over before.
template <class DarkensFn, class PixelFn>
void TintDraws(std::uint32_t& seed, int px, int py, int bw, int bh, int w, int h, int mode, int flatBelow,
               DarkensFn&& darkensAt, PixelFn&& pixel) {
  const int bx0 = std::max(0, -px), bx1 = std::min(bw, w - px);
  const int by0 = std::max(0, -py), by1 = std::min(bh, h - py);
  if (bx0 >= bx1 || by0 >= by1) return;
  // The calling thread passes over these draws for every stroke, so the state after a pixel is
  // chosen between its two possible values, both computed ahead, instead of drawn on.
  static constexpr RandomDrawsAhead kPlainPixel(2), kDarkPixel(3);
  std::uint32_t first = seed * kRandMultiplier + 1u;  // the pixel's first draw
  for (int by = by0; by < by1; ++by)
    for (int bx = bx0; bx < bx1; ++bx) {
      const std::uint32_t second = first * kRandMultiplier + 1u, third = second * kRandMultiplier + 1u;
      const bool darkens = darkensAt(first, bx, by);
      // Whether a pixel darkens is a coin toss, so its two ways are chosen by masks, not jumps.
      const std::uint32_t dark = 0u - static_cast<std::uint32_t>(darkens);
      const int noise = 25 + ((-DrawValue(second, 20) - 25) & static_cast<int>(dark));
      const bool flat = DrawValue(second ^ ((second ^ third) & dark), 150) + mode < flatBelow;
      pixel(bx, by, px + bx, py + by, noise, flat, darkens);
      const std::uint32_t plainNext = kPlainPixel(first), darkNext = kDarkPixel(first);
      first = plainNext ^ ((plainNext ^ darkNext) & (0u - static_cast<std::uint32_t>(darkens)));
    }
  seed = PreviousRandSeed(first);
}

inline bool TintDarkens(std::uint32_t first, int bx, int by) { return DrawValue(first, bx + by) % 3 == 0; }

// One stroke attempt that got past its draws for place and edge strength. Every draw it makes
// is taken on the calling thread in order; what it does on the canvases waits for its round.
struct StrokePlan {
  int px = 0, py = 0;  // top-left corner of the brush at the start
  int cx = 0, cy = 0;  // the pixel whose colour tints the brush
  int mode = 0;
  std::uint32_t tintSeed = 0;  // the generator where the tint's draws start
  bool tinted = false;         // made already, in the draws' turn
  std::size_t firstDark = 0;   // where the tint's pixels' answers to whether they darken start
  bool keepsColours = false;   // an underpainting cell that leaves the brush's colours as they are
  int opacity = 0;
  std::size_t firstPlace = 0, places = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // guarded strokes: the closed box scored
  // Every pixel the stroke reads or writes, on the painting or the scratch canvas, lies in
  // these two: the box (closing column and row included) and the stamps that leave it.
  Area box, outside;
  bool MeetsAreaOf(const StrokePlan& o) const {
    return box.Meets(o.box) || box.Meets(o.outside) || outside.Meets(o.box) || outside.Meets(o.outside);
  }
};

// Which strokes of a round wait for which: next[j] holds the later strokes that wait for stroke
// j, waitingFor[i] how many stroke i waits for. Built stroke by stroke as they are planned.
struct StrokeOrder {
  std::vector<std::vector<std::size_t>> next;
  std::vector<int> waitingFor;

  void Clear() { waitingFor.clear(); }
  // Stroke i = waitingFor.size() joins; follows(j) says whether it waits for stroke j < i.
  template <class FollowsFn>
  void Add(FollowsFn&& follows) {
    const std::size_t i = waitingFor.size();
    if (next.size() <= i) next.resize(i + 1);
    next[i].clear();
    int waits = 0;
    for (std::size_t j = 0; j < i; ++j)
      if (follows(j)) {
        next[j].push_back(i);
        ++waits;
      }
    waitingFor.push_back(waits);
  }
};

// Calls lay(i) once for every i in [0, n) on the pool's threads. Strokes whose pixels do not
// meet give the same pixels in either order, so stroke i waits only for the earlier strokes
// `order` names. The threads take the strokes that wait for nothing, lowest first.
// When `alongside` is given, the calling thread runs it first, while the others lay, and then
// lays too; it is handed the count of strokes not laid yet.
using Alongside = std::function<void(const std::atomic<std::size_t>& left)>;
void LayWhereFree(std::size_t n, const StrokeOrder& order, const std::function<void(std::size_t)>& lay,
                  const Alongside* alongside = nullptr) {
  std::vector<int> waitingFor(order.waitingFor.begin(), order.waitingFor.begin() + static_cast<std::ptrdiff_t>(n));
  const std::vector<std::vector<std::size_t>>& next = order.next;
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::size_t> ready;  // highest first
  for (std::size_t i = n; i-- > 0;)
    if (waitingFor[i] == 0) ready.push_back(i);
  std::atomic<std::size_t> left{n};
  bool failed = false;
  const std::thread::id caller = std::this_thread::get_id();
  bool alongsideRan = false;  // only the calling thread reads and sets it
  ParallelFor(ThreadCount(), 1, [&](int, int) {
    if (alongside && !alongsideRan && std::this_thread::get_id() == caller) {
      alongsideRan = true;
      (*alongside)(left);
    }
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return left == 0 || failed || !ready.empty(); });
      if (left == 0 || failed) return;
      const std::size_t i = ready.back();
      ready.pop_back();
      lock.unlock();
      try {
        lay(i);
      } catch (...) {
        // The strokes waiting for this one would wait forever.
        lock.lock();
        failed = true;
        changed.notify_all();
        throw;
      }
      lock.lock();
      --left;
      for (std::size_t s : next[i])
        if (--waitingFor[s] == 0) ready.insert(std::upper_bound(ready.begin(), ready.end(), s, std::greater<>()), s);
      changed.notify_all();
    }
  });
}

class BrushSimPainter {
 public:
  BrushSimPainter(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int tb1, int tb2, int tb5, int tb3,
                  int tb4)
      : ctx_(ctx),
        src_(src),
        dst_(dst),
        w_(src.Width()),
        h_(src.Height()),
        tb5_(tb5),
        tb3_(tb3),
        tb4_(tb4),
        strokeDivisor_(28 - tb1 / 10),
        margin_(tb1 / 4),
        skipLimit_(255 - tb2),
        density_(tb2 / 25 + 1),
        accept_(static_cast<float>(1.0 + tb5 / 4000.0)) {}

  void Run();

 private:
  bool Underpaint();
  bool StrokePasses();
  // The pixels on a w x h canvas of the stamps from place `first` on that do not lie wholly in `box`.
  Area StampsHull(std::size_t first, int bw, int bh, const Area& box, int w, int h) const;
  // The draws of one stroke attempt of pass k; an attempt that paints joins the round.
  void Plan(int k, bool guarded);
  // Where the stroke passes are: attempt l of pass k, which has count + 1 attempts.
  struct PassCursor {
    int k = 0;
    std::int64_t l = 0, count = 0, multiplier = 1;
    bool guarded = false;
  };
  void Advance(PassCursor& c) const;
  // Lays the strokes of the round; false when a cancel request ends the painting. Given a
  // cursor, the calling thread meanwhile plans the attempts from there on into the next round,
  // up to the next pass that shows progress or changes the brush, until the round is laid.
  // `showsAfter`, when not negative, is the pass whose progress display shows the painting as
  // the round leaves it; the planning alongside goes on past it.
  bool LayRound(PassCursor* planAhead = nullptr, int showsAfter = -1);
  // Lays the round's strokes, which stamp `canvas` with no test, in bands of rows, each band
  // taking every stroke in order on its own rows; brushOf(i) is stroke i's brush. Clears the round.
  template <class BrushOf>
  void LayInBands(const Surface& canvas, BrushOf&& brushOf);
  // With `darks`, the answers the draws gave when they were passed over, one per pixel.
  void TintStroke(const StrokePlan& plan, std::vector<std::uint8_t>& colour, std::uint32_t& seed,
                  const std::uint8_t* darks = nullptr) const;
  // An underpainting cell's tint, from its darkening answers: the source colour at (cx, cy)
  // with a little noise.
  void TintCell(const StrokePlan& plan, std::vector<std::uint8_t>& colour) const;
  // Tints stroke i's brush and lays the stroke: what the stroke alone would do in its turn.
  void Lay(std::size_t i);
  // Whether the progress display of pass k shows the painting itself.
  bool ShowsPainting(int k) const;
  void ShowProgress(int k, bool showsPainting);

  EffectContext& ctx_;
  const Bitmap& src_;
  Bitmap& dst_;
  const int w_, h_;
  const int tb5_, tb3_, tb4_;
  const int strokeDivisor_, margin_, skipLimit_, density_;
  const float accept_;
  bool preview_ = false;
  bool drawsIntoResult_ = false;

  GradientField field_;
  WorkingBrush brush_;
  std::vector<const std::uint8_t*> srcRows_;
  Bitmap work_;
  std::unique_ptr<Surface> dstSurface_, workSurface_;

  // The round: strokes planned and not yet laid, all of one kind (guarded or free).
  std::vector<StrokePlan> round_;
  bool roundGuarded_ = false;
  std::size_t roundLimit_ = 1;
  std::vector<TPoint> places_;
  std::vector<std::uint8_t> darks_;
  std::vector<std::vector<std::uint8_t>> tints_;  // each stroke's brush colours
  StrokeOrder order_;
  // The round being laid, while the next one is planned.
  struct LayingRound {
    std::vector<StrokePlan> strokes;
    std::vector<TPoint> places;
    std::vector<std::uint8_t> darks;
    std::vector<std::vector<std::uint8_t>> tints;
    StrokeOrder order;
    bool guarded = false;
  } laying_;
};

void BrushSimPainter::Run() {
  RandSeed = 1969;
  preview_ = ctx_.PreviewMode();
  drawsIntoResult_ = ctx_.Form1.Running && !ctx_.Form1.RetouchMode;
  if (preview_) {
    StartPreviewOnWhite(ctx_);
  } else {
    ReportProgress(ctx_, 0, 100, 1, 1);
  }
  dst_.SetPixelFormat(PixelFormat::pf24bit);
  dst_.SetSize(w_, h_);
  dst_.Fill(clWhite);
  // A picture without pixels has nowhere to put a stroke.
  if (w_ == 0 || h_ == 0) {
    if (!preview_) ReportProgress(ctx_, 101, 100, 1, 1);
    return;
  }

  srcRows_.resize(h_);
  for (int y = 0; y < h_; ++y) srcRows_[y] = src_.ScanLine(y);
  field_ = ComputeGradientField(src_);
  // Enough strokes in a round that those whose areas are free keep every thread busy, and
  // rounds long enough that a thread the system sets aside for a while, which the round's end
  // waits for, holds the others up seldom.
  const int threads = ThreadCount();
  roundLimit_ = threads <= 1 ? 1 : static_cast<std::size_t>(threads) * 48;

  if (!Underpaint() || !StrokePasses()) {
    ReportProgress(ctx_, 101, 100, 1, 1);
    return;
  }
  field_ = GradientField();
  workSurface_.reset();
  work_ = Bitmap();
  Sharpen(dst_);
  AdjustSaturation(ctx_, dst_, (tb3_ - 128) * 100 / 128);
  if (!preview_) ReportProgress(ctx_, 101, 100, 1, 1);
}

// The coarse first coat: one stroke of the largest brush from each cell of a half-size
// canvas, which is then stretched over the painting.
bool BrushSimPainter::Underpaint() {
  const int hw = w_ / 2, hh = h_ / 2;
  Bitmap half(hw, hh);
  Surface canvas(half);
  brush_.Load(ctx_.Picture(RepositoryPicture::PaintBrushSim));
  const int bw = brush_.width, bh = brush_.height;
  Bitmap& result = ctx_.Form1.Image2();

  // The cells' strokes wait and are laid in bands of rows, each band taking the strokes in
  // their order (see LayInBands). Their tints are made side by side first, from the answers
  // the calling thread kept when it passed over their draws; a cell whose brush centre lies
  // off the half canvas keeps the colours of the stroke before it.
  std::vector<const std::uint8_t*> colours;
  auto layCells = [&] {
    const std::size_t n = round_.size();
    if (n == 0) return;
    if (tints_.size() < n) tints_.resize(n);
    ParallelFor(static_cast<int>(n), 1, [&](int begin, int end) {
      for (int i = begin; i < end; ++i)
        if (!round_[i].keepsColours) TintCell(round_[i], tints_[i]);
    });
    colours.assign(n, brush_.colour.data());
    std::size_t lastTinted = n;
    for (std::size_t i = 0; i < n; ++i) {
      if (!round_[i].keepsColours) lastTinted = i;
      if (lastTinted < n) colours[i] = tints_[lastTinted].data();
    }
    LayInBands(canvas, [&](std::size_t i) { return ViewOf(brush_, colours[i]); });
    if (lastTinted < n) std::swap(brush_.colour, tints_[lastTinted]);
    darks_.clear();
  };
  for (int j = 0; j <= hh / kCellSize; ++j) {
    if (j % 4 == 0) layCells();
    if (j % 4 == 0 && !preview_) {
      if (j % 8 == 0 && drawsIntoResult_ && ctx_.Form1.PartialResultDue()) {
        result.canvas().StretchDraw({0, 0, w_, h_}, half);
        ctx_.Form1.RefreshImage2();
      }
      ctx_.ProcessMessages();
    }
    for (int i = 0; i <= hw / kCellSize; ++i) {
      const int x = kCellSize * i, y = kCellSize * j;
      if (ctx_.CancelRequested()) {
        layCells();
        return false;
      }

      StrokePlan plan;
      const int centreX = x + bw / 2, centreY = y + bh / 2;
      if (centreX <= hw - 1 && centreY <= hh - 1) {
        plan.cx = 2 * centreX;
        plan.cy = 2 * centreY;
        plan.tintSeed = RandSeed;
        plan.firstDark = darks_.size();
        darks_.resize(plan.firstDark + static_cast<std::size_t>(bw) * bh);
        // Each brush pixel draws once, and once more when its noise darkens it.
        static constexpr RandomDrawsAhead kPlainPixel(1), kDarkPixel(2);
        std::uint8_t* dark = darks_.data() + plan.firstDark;
        std::uint32_t first = NextRandomState(RandSeed);
        for (int by = 0; by < bh; ++by)
          for (int bx = 0; bx < bw; ++bx) {
            const bool darkens = DrawValue(first, bx + by) % 3 == 0;
            *dark++ = darkens;
            const std::uint32_t plainNext = kPlainPixel(first), darkNext = kDarkPixel(first);
            first = plainNext ^ ((plainNext ^ darkNext) & (0u - static_cast<std::uint32_t>(darkens)));
          }
        RandSeed = PreviousRandSeed(first);
      } else {
        plan.keepsColours = true;
      }

      // The field is read at half-canvas coordinates, although it holds the full picture's.
      const int ix = bw / 2 + x / 2, iy = bh / 2 + y / 2;
      float a;
      if (1 < ix && ix < hw - 1 && 1 < iy && iy < hh - 1)
        a = field_.At(ix, iy).Angle;
      else
        a = static_cast<float>(RandomReal() * 6.28);
      const float d = static_cast<float>(RandomReal() * 0.005 - 0.0025);
      plan.opacity = Random(tb4_ / 10) + 15;
      int n = Random((hw + hh) / 128);
      n += Random(20) + 10;
      plan.firstPlace = places_.size();
      StrokePlaces(x, y, a, d, n, kUnderpaintingWander, places_);
      plan.places = places_.size() - plan.firstPlace;
      plan.outside = StampsHull(plan.firstPlace, bw, bh, {hw, hh, 0, 0}, hw, hh);
      round_.push_back(plan);
      if (roundLimit_ == 1) layCells();
      ctx_.ProcessMessages();
    }
  }
  layCells();

  dst_.canvas().StretchDraw({0, 0, w_, h_}, half);
  if (!preview_) {
    if (drawsIntoResult_ && ctx_.Form1.PartialResultDue()) {
      result.canvas().Draw(0, 0, dst_);
      ctx_.Form1.RefreshImage2();
    }
    ctx_.ProcessMessages();
  }
  work_ = dst_;
  dstSurface_ = std::make_unique<Surface>(dst_);
  workSurface_ = std::make_unique<Surface>(work_);
  return true;
}

template <class BrushOf>
void BrushSimPainter::LayInBands(const Surface& canvas, BrushOf&& brushOf) {
  const std::size_t n = round_.size();
  int top = canvas.height, bottom = 0;
  for (const StrokePlan& plan : round_)
    if (!plan.outside.Empty()) {
      top = std::min(top, plan.outside.top);
      bottom = std::max(bottom, plan.outside.bottom);
    }
  // Each pixel sees the stamps that reach it in the strokes' order, whatever the bands.
  ParallelFor(bottom - top, kBandRows, [&](int begin, int end) {
    const Area band{0, top + begin, canvas.width, top + end};
    for (std::size_t i = 0; i < n; ++i) {
      const StrokePlan& plan = round_[i];
      if (!plan.outside.Meets(band)) continue;
      const BrushView brush = brushOf(i);
      for (std::size_t p = plan.firstPlace; p < plan.firstPlace + plan.places; ++p)
        Stamp(canvas, brush, places_[p].x, places_[p].y, plan.opacity, band);
    }
  });
  round_.clear();
  places_.clear();
}

bool BrushSimPainter::StrokePasses() {
  PassCursor c;
  c.count = static_cast<std::int64_t>(w_) * h_ * density_ / 40000;
  while (c.k <= kPasses) {
    if (round_.size() >= roundLimit_ && !LayRound(roundLimit_ > 1 ? &c : nullptr)) return false;
    if (c.k > kPasses) break;
    const int k = c.k;
    const std::int64_t l = c.l;
    if (l % 25 == 0) ctx_.ProcessMessages();
    if (l == 0 && (k == kGuardFrom || k == kMediumFrom || k == kSmallFrom)) {
      // The strokes waiting were planned with the brush and the kind of pass before this one.
      if (!LayRound()) return false;
      if (k == kGuardFrom) c.guarded = true;
      if (k == kMediumFrom) brush_.Load(ctx_.Picture(RepositoryPicture::PaintBrushSim2));
      if (k == kSmallFrom) {
        c.multiplier = 8;
        brush_.Load(ctx_.Picture(RepositoryPicture::PaintBrushSim3));
      }
    }
    Plan(k, c.guarded);
    Advance(c);
    if (l == 0 && (k < 5 || k % 5 == 0)) {
      // Only a display of the painting needs the waiting strokes laid; the strokes after it are
      // planned while they are laid, and laid only once the painting is shown.
      if (!ShowsPainting(k))
        ShowProgress(k, false);
      else if (!LayRound(roundLimit_ > 1 ? &c : nullptr, k))
        return false;
    }
  }
  return LayRound();
}

void BrushSimPainter::Advance(PassCursor& c) const {
  if (++c.l <= c.count) return;
  ++c.k;
  c.l = 0;
  c.count = static_cast<std::int64_t>(w_) * h_ * density_ / 40000 * c.multiplier;
}

Area BrushSimPainter::StampsHull(std::size_t first, int bw, int bh, const Area& box, int w, int h) const {
  Area hull{w, h, 0, 0};
  for (std::size_t p = first; p < places_.size(); ++p) {
    const TPoint q = places_[p];
    if (q.x >= box.left && q.y >= box.top && q.x + bw <= box.right && q.y + bh <= box.bottom) continue;
    hull.left = std::min(hull.left, std::max(q.x, 0));
    hull.top = std::min(hull.top, std::max(q.y, 0));
    hull.right = std::max(hull.right, std::min(q.x + bw, w));
    hull.bottom = std::max(hull.bottom, std::min(q.y + bh, h));
  }
  return hull;
}

void BrushSimPainter::Plan(int k, bool guarded) {
  const int bw = brush_.width, bh = brush_.height;
  const int px = Random(w_ - 1) - bw / 2;
  const int py = Random(h_ - 1) - bh / 2;
  const int cx = px + bw / 2, cy = py + bh / 2;
  if (Random(290) < skipLimit_) return;
  // Later passes go mostly where the picture has edges.
  if (k > kMediumFrom && field_.At(cx, cy).Magnitude < Random(k / 4)) return;

  float a;
  if (cx < w_ - 1 && cy < h_ - 1)
    a = field_.At(cx, cy).Angle;
  else
    a = static_cast<float>(RandomReal() * 6.28);
  StrokePlan plan;
  plan.px = px;
  plan.py = py;
  plan.cx = cx;
  plan.cy = cy;
  plan.mode = Random(100) < 70 ? -50 : 100;
  // With other threads the tint itself is made when the stroke is laid, and here its draws are
  // passed over; alone, the thread makes it at once.
  plan.tintSeed = RandSeed;
  plan.tinted = roundLimit_ == 1;
  if (plan.tinted) {
    if (tints_.empty()) tints_.resize(1);
    TintStroke(plan, tints_[round_.size()], RandSeed);
  } else {
    // The laying thread tints from the answers kept here, without the tests' latency.
    plan.firstDark = darks_.size();
    darks_.resize(plan.firstDark + static_cast<std::size_t>(bw) * bh);
    std::uint8_t* dark = darks_.data() + plan.firstDark;
    TintDraws(RandSeed, px, py, bw, bh, w_, h_, plan.mode, 0, TintDarkens,
              [&](int, int, int, int, int, bool, bool darkens) { *dark++ = darkens; });
    darks_.resize(static_cast<std::size_t>(dark - darks_.data()));
  }

  const float d = static_cast<float>(RandomReal() * 0.009 - 0.0045);
  const int magnitude = field_.At(cx, cy).Magnitude;
  const int r = std::min(Random((kPasses - k) / strokeDivisor_), 150);
  const int n = std::max(r + 2 * magnitude / strokeDivisor_, 10);

  if (guarded) {
    const int ex = px + Floor(n * std::cos(static_cast<double>(a)));
    const int ey = py + Floor(n * std::sin(static_cast<double>(a)));
    auto fit = [](int v, int size) { return v < 0 ? 0 : (v >= size ? size - 1 : v); };
    plan.x0 = fit(std::min(px, ex) - bw - margin_, w_);
    plan.x1 = fit(std::max(px, ex) + bw + margin_, w_);
    plan.y0 = fit(std::min(py, ey) - bh - margin_, h_);
    plan.y1 = fit(std::max(py, ey) + bh + margin_, h_);
    plan.box = {plan.x0, plan.y0, plan.x1 + 1, plan.y1 + 1};
  }

  plan.opacity = Random(tb4_ / 4 + k / 30) + tb4_ / 25;
  plan.firstPlace = places_.size();
  StrokePlaces(px, py, a, d, n, guarded ? kGuardedWander : kFreeWander, places_);
  plan.places = places_.size() - plan.firstPlace;
  plan.outside = StampsHull(plan.firstPlace, bw, bh, plan.box, w_, h_);
  if (round_.empty()) roundGuarded_ = guarded;
  // A stroke waits for the earlier ones whose areas meet its own and, when its brush hangs over
  // the canvas's edge, for the stroke before it, whose colours it keeps there.
  const bool overEdge = px < 0 || py < 0 || px + bw > w_ || py + bh > h_;
  order_.Add([&](std::size_t j) { return (overEdge && j + 1 == round_.size()) || round_[j].MeetsAreaOf(plan); });
  round_.push_back(plan);
}

// Each brush pixel over the canvas takes either the stroke's centre colour or the colour under
// it, with a little noise; more of them take the centre colour as abstraction rises.
void BrushSimPainter::TintStroke(const StrokePlan& plan, std::vector<std::uint8_t>& colour,
                                 std::uint32_t& seed, const std::uint8_t* darks) const {
  colour.resize(brush_.colour.size());
  const int bw = brush_.width;
  const std::uint8_t* centre = srcRows_[plan.cy] + plan.cx * 3;
  auto tint = [&](int bx, int by, int x, int y, int noise, bool flat, bool) {
    if (!brush_.Covers(bx, by)) return;
    const std::uint8_t* from = flat ? centre : srcRows_[y] + x * 3;
    std::uint8_t* c = colour.data() + (static_cast<std::size_t>(by) * bw + bx) * 3;
    for (int ch = 0; ch < 3; ++ch) c[ch] = static_cast<std::uint8_t>(ClampByte(from[ch] + noise));
  };
  const int flatBelow = tb5_ / 5 + 80;
  // The picture under the brush is asked for at once, row by row, rather than waited for as
  // each row comes.
  const int x0 = std::max(0, plan.px), x1 = std::min(w_, plan.px + bw);
  for (int y = std::max(0, plan.py); y < std::min(h_, plan.py + brush_.height); ++y)
    for (int b = x0 * 3; b < x1 * 3; b += 64) PrefetchLine(srcRows_[y] + b);
  if (darks)
    TintDraws(seed, plan.px, plan.py, bw, brush_.height, w_, h_, plan.mode, flatBelow,
              [&darks](std::uint32_t, int, int) { return *darks++ != 0; }, tint);
  else
    TintDraws(seed, plan.px, plan.py, bw, brush_.height, w_, h_, plan.mode, flatBelow, TintDarkens, tint);
}

void BrushSimPainter::TintCell(const StrokePlan& plan, std::vector<std::uint8_t>& colour) const {
  colour.resize(brush_.colour.size());
  const std::uint8_t* s = srcRows_[plan.cy] + plan.cx * 3;
  const std::uint8_t* dark = darks_.data() + plan.firstDark;
  std::uint32_t first = NextRandomState(plan.tintSeed);
  for (int by = 0; by < brush_.height; ++by)
    for (int bx = 0; bx < brush_.width; ++bx) {
      const bool darkens = *dark++ != 0;
      const std::uint32_t second = NextRandomState(first);
      if (brush_.Covers(bx, by)) {
        const int noise = darkens ? -DrawValue(second, 10) : 15;
        std::uint8_t* c = colour.data() + (static_cast<std::size_t>(by) * brush_.width + bx) * 3;
        for (int k = 0; k < 3; ++k) c[k] = static_cast<std::uint8_t>(ClampByte(s[k] + noise));
      }
      first = darkens ? NextRandomState(second) : second;
    }
}

void BrushSimPainter::Lay(std::size_t i) {
  const StrokePlan& plan = laying_.strokes[i];
  std::vector<std::uint8_t>& colour = laying_.tints[i];
  if (!plan.tinted) {
    std::uint32_t seed = plan.tintSeed;
    TintStroke(plan, colour, seed, laying_.darks.data() + plan.firstDark);
  }
  const int bw = brush_.width, bh = brush_.height;
  // A brush pixel off the canvas where its stroke starts keeps the colour the stroke before gave
  // it (the brush is one, tinted anew by each stroke), and the stroke may still lay it.
  const int bx0 = std::max(0, -plan.px), bx1 = std::min(bw, w_ - plan.px);
  const int by0 = std::max(0, -plan.py), by1 = std::min(bh, h_ - plan.py);
  if (bx0 > 0 || bx1 < bw || by0 > 0 || by1 < bh) {
    const std::uint8_t* earlier = i == 0 ? brush_.colour.data() : laying_.tints[i - 1].data();
    const std::size_t rowBytes = static_cast<std::size_t>(bw) * 3;
    for (int by = 0; by < bh; ++by) {
      const std::size_t row = by * rowBytes;
      if (by < by0 || by >= by1 || bx0 >= bx1) {
        std::memcpy(colour.data() + row, earlier + row, rowBytes);
      } else {
        std::memcpy(colour.data() + row, earlier + row, static_cast<std::size_t>(bx0) * 3);
        std::memcpy(colour.data() + row + bx1 * 3, earlier + row + bx1 * 3, static_cast<std::size_t>(bw - bx1) * 3);
      }
    }
  }

  const BrushView brush = ViewOf(brush_, colour.data());
  const Surface& dst = *dstSurface_;
  const Surface& work = *workSurface_;
  auto stampAll = [&](const Surface& canvas) {
    for (std::size_t p = plan.firstPlace; p < plan.firstPlace + plan.places; ++p)
      Stamp(canvas, brush, laying_.places[p].x, laying_.places[p].y, plan.opacity);
  };
  if (!laying_.guarded) {
    stampAll(dst);
    return;
  }
  // The scratch canvas takes the painting's box, without its closing column and row, and the
  // stroke. Both scores cover the whole box, closing column and row included, where the scratch
  // canvas keeps what earlier strokes left; elsewhere it differs from the painting only under
  // the stamps, so the score after is the score before changed there and along the closing lines.
  const int x0 = plan.x0, y0 = plan.y0, x1 = plan.x1, y1 = plan.y1;
  auto closingError = [&](const Surface& canvas) {
    std::int64_t sum = RowError(canvas.Row(y1) + x0 * 3, srcRows_[y1] + x0 * 3, (x1 - x0 + 1) * 3);
    for (int y = y0; y < y1; ++y) sum += RowError(canvas.Row(y) + x1 * 3, srcRows_[y] + x1 * 3, 3);
    return sum;
  };
  const std::int64_t closingBefore = closingError(dst);
  std::int64_t before = closingBefore;
  // One pass over the box copies each row and scores it while it is at hand; the rows a few
  // ahead are asked for meanwhile, as the pictures are far larger than the caches.
  constexpr int kRowsAhead = 4;
  const std::size_t rowBytes = static_cast<std::size_t>(x1 - x0) * 3;
  for (int y = y0; y < y1; ++y) {
    if (y + kRowsAhead < y1)
      for (std::size_t b = 0; b < rowBytes; b += 64) {
        PrefetchLine(dst.Row(y + kRowsAhead) + x0 * 3 + b);
        PrefetchLine(srcRows_[y + kRowsAhead] + x0 * 3 + b);
      }
    const std::uint8_t* painted = dst.Row(y) + x0 * 3;
    std::memcpy(work.Row(y) + x0 * 3, painted, rowBytes);
    before += RowError(painted, srcRows_[y] + x0 * 3, static_cast<int>(rowBytes));
  }
  stampAll(work);

  // The columns the stamps cover on each row of the box without its closing column and row.
  thread_local std::vector<std::pair<int, int>> spans;
  spans.assign(static_cast<std::size_t>(y1 - y0), {x1, x0});
  for (std::size_t p = plan.firstPlace; p < plan.firstPlace + plan.places; ++p) {
    const TPoint q = laying_.places[p];
    if (q.x >= x1 || q.x + bw <= x0) continue;
    for (int y = std::max(q.y, y0); y < std::min(q.y + bh, y1); ++y) {
      const int left = std::max(q.x + brush.spanLeft[y - q.y], x0), right = std::min(q.x + brush.spanRight[y - q.y], x1);
      if (left >= right) continue;
      std::pair<int, int>& span = spans[static_cast<std::size_t>(y - y0)];
      span.first = std::min(span.first, left);
      span.second = std::max(span.second, right);
    }
  }
  std::int64_t after = before - closingBefore + closingError(work);
  for (int y = y0; y < y1; ++y) {
    const auto [left, right] = spans[static_cast<std::size_t>(y - y0)];
    if (left >= right) continue;
    const int bytes = (right - left) * 3;
    after += static_cast<std::int64_t>(RowError(work.Row(y) + left * 3, srcRows_[y] + left * 3, bytes)) -
             RowError(dst.Row(y) + left * 3, srcRows_[y] + left * 3, bytes);
  }
  if (static_cast<double>(32 * before) > static_cast<double>(32 * after) * static_cast<double>(accept_))
    for (int y = y0; y < y1; ++y) {
      const auto [left, right] = spans[static_cast<std::size_t>(y - y0)];
      if (left < right) std::memcpy(dst.Row(y) + left * 3, work.Row(y) + left * 3, static_cast<std::size_t>(right - left) * 3);
    }
}

bool BrushSimPainter::LayRound(PassCursor* planAhead, int showsAfter) {
  const std::size_t n = round_.size();
  if (n == 0) {
    if (showsAfter >= 0) ShowProgress(showsAfter, true);
    return true;
  }
  std::swap(round_, laying_.strokes);
  std::swap(places_, laying_.places);
  std::swap(darks_, laying_.darks);
  std::swap(tints_, laying_.tints);
  std::swap(order_, laying_.order);
  laying_.guarded = roundGuarded_;
  round_.clear();
  places_.clear();
  order_.Clear();
  darks_.clear();
  if (laying_.tints.size() < n) laying_.tints.resize(n);
  // The attempts planned meanwhile draw only from the generator and the field, and write only
  // the next round; the messages and progress displays due among them wait for the round's end,
  // as the laying's own messages do. A display of the painting or a change of brush or of the
  // kind of pass ends the planning there.
  bool messagesDue = false;
  std::vector<int> progressDue;
  const Alongside plan = [&](const std::atomic<std::size_t>& left) {
    PassCursor& c = *planAhead;
    while (c.k <= kPasses && round_.size() < roundLimit_ && left.load() > 0) {
      if (c.l == 0 && (c.k < 5 || c.k % 5 == 0)) {
        if (c.k == kGuardFrom || c.k == kMediumFrom || c.k == kSmallFrom || ShowsPainting(c.k)) break;
        progressDue.push_back(c.k);
      }
      if (c.l % 25 == 0) messagesDue = true;
      Plan(c.k, c.guarded);
      Advance(c);
    }
  };
  LayWhereFree(n, laying_.order, [&](std::size_t i) { Lay(i); }, planAhead ? &plan : nullptr);
  // The brush keeps the last stroke's colours for the next round.
  std::swap(brush_.colour, laying_.tints[n - 1]);
  laying_.strokes.clear();
  laying_.places.clear();
  // A cancel asked for during the round ends the painting with the round laid.
  bool go = true;
  for (std::size_t i = 0; i < n && go; ++i) go = !ctx_.CancelRequested();
  if (!go) return false;
  if (showsAfter >= 0) ShowProgress(showsAfter, true);
  for (int k : progressDue) ShowProgress(k, false);
  if (messagesDue) ctx_.ProcessMessages();
  return true;
}

bool BrushSimPainter::ShowsPainting(int k) const {
  if (preview_) return k % 10 == 0;
  // The result pane gets the painting at the end; on the way only for a display that shows it.
  return (k < 5 || k % 10 == 0) && drawsIntoResult_ && ctx_.Form1.PartialResultDue();
}

void BrushSimPainter::ShowProgress(int k, bool showsPainting) {
  if (!preview_) {
    if (showsPainting) {
      ctx_.Form1.Image2().canvas().Draw(0, 0, dst_);
      ctx_.Form1.RefreshImage2();
    }
    ReportProgress(ctx_, k, kPasses, 1, 1);
  } else {
    if (showsPainting) ShowInPreview(ctx_, dst_);
    DrawPreviewProgress(ctx_, k * 200 / kPasses);
  }
  ctx_.ProcessMessages();
}

}  // namespace

GradientField ComputeGradientField(const Bitmap& src) {
  GradientField field;
  field.width = src.Width();
  field.height = src.Height();
  field.entries.assign(static_cast<std::size_t>(field.width) * field.height, TVector{});
  const int bpp = src.BytesPerPixel();
  const int inner = std::max(0, field.height - 2);
  // The rows are measured side by side; the flat pixels' directions come after, each row's
  // draws starting where the flat pixels of the rows above leave the generator.
  std::vector<std::uint64_t> flat(inner, 0);
  ParallelFor(inner, 16, [&](int begin, int end) {
    for (int y = begin + 1; y < end + 1; ++y) {
      const std::uint8_t* above = src.ScanLine(y - 1);
      const std::uint8_t* row = src.ScanLine(y);
      const std::uint8_t* below = src.ScanLine(y + 1);
      TVector* out = field.entries.data() + static_cast<std::size_t>(y) * field.width;
      for (int x = 1; x + 1 < field.width; ++x) {
        const int l = (x - 1) * bpp, m = x * bpp, r = (x + 1) * bpp;
        // The largest channel value of each, by sign, not by size.
        int gyMax = INT_MIN, gxMax = INT_MIN;
        for (int c = 0; c < 3; ++c) {
          const int gy = 3 * above[l + c] + 10 * above[m + c] + 3 * above[r + c] - 3 * below[l + c] -
                         10 * below[m + c] - 3 * below[r + c];
          const int gx = 3 * above[l + c] - 3 * above[r + c] + 10 * row[l + c] - 10 * row[r + c] +
                         3 * below[l + c] - 3 * below[r + c];
          gyMax = std::max(gyMax, gy);
          gxMax = std::max(gxMax, gx);
        }
        TVector& v = out[x];
        v.Magnitude = (std::abs(gxMax) + std::abs(gyMax)) / 32;
        if (v.Magnitude == 0)
          ++flat[y - 1];
        else
          v.Angle = static_cast<float>(
              static_cast<double>(ArcTan2(static_cast<float>(gyMax), static_cast<float>(gxMax))) + 1.5707);
      }
    }
  });
  std::vector<std::uint32_t> rowSeed(inner);
  for (int i = 0; i < inner; ++i) {
    rowSeed[i] = RandSeed;
    RandSeed = RandSeedAfter(RandSeed, flat[i]);
  }
  // A flat pixel gets a random direction from 0 to 0.627 radians.
  ParallelFor(inner, 16, [&](int begin, int end) {
    for (int i = begin; i < end; ++i) {
      if (flat[i] == 0) continue;
      std::uint32_t seed = rowSeed[i];
      TVector* out = field.entries.data() + static_cast<std::size_t>(i + 1) * field.width;
      for (int x = 1; x + 1 < field.width; ++x)
        if (out[x].Magnitude == 0) out[x].Angle = static_cast<float>(RandomFrom(seed, 628) / 1000.0);
    }
  });
  return field;
}

void StampBrush(Bitmap& canvas, const Bitmap& brush, int sx, int sy, int opacity) {
  WorkingBrush working;
  working.Load(brush);
  Stamp(Surface(canvas), ViewOf(working, working.colour.data()), sx, sy, opacity);
}

void PaintBrushSimStrokes(EffectContext& ctx, const Bitmap& src, Bitmap& dst, int tb1, int tb2, int tb5,
                          int tb3, int tb4) {
  // Measured, 8 threads against 1: 0.25 MP 350 against 190 ms, 0.5 MP 570 against 305, 1 MP
  // 530 against 690.
  const CallingThreadAlone alone(WorkAlone(src.Width(), src.Height(), kStrokeRoundsSideBySide));
  Bitmap copy;
  BrushSimPainter(ctx, As24Bit(src, copy), dst, tb1, tb2, tb5, tb3, tb4).Run();
}

}  // namespace limnara
