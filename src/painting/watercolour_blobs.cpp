#include "painting/watercolour_blobs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/sobel_sketches.h"
#include "gfx/batch_cells.h"
#include "gfx/colour.h"
#include "gfx/numeric.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"

namespace limnara {

namespace {

constexpr int kRays = 150;
constexpr int kCandidates = 10;

struct Directions {
  std::array<float, kRays> cosA;
  std::array<float, kRays> sinA;
  Directions() {
    for (int i = 0; i < kRays; ++i) {
      const double angle = i * 0.0419;
      cosA[i] = static_cast<float>(std::cos(angle));
      sinA[i] = static_cast<float>(std::sin(angle));
    }
  }
};

inline int Sum3(const std::uint8_t* p) { return p[0] + p[1] + p[2]; }

inline int Distance3(const std::uint8_t* p, int b, int g, int r) {
  return std::abs(p[0] - b) + std::abs(p[1] - g) + std::abs(p[2] - r);
}

// A step of `len` along a ray. The table holds single-precision values; their product with a
// whole number is exact in double precision. Rounded down without a call: truncation, one
// less where that went up.
inline int Along(float direction, int len) {
  const double v = static_cast<double>(direction) * len;
  const int t = static_cast<int>(v);
  return t - (v < t);
}

struct Box {
  int left;
  int top;
  int right;  // inclusive
  int bottom;
  bool Empty() const { return left > right || top > bottom; }
  void Include(const Box& other) {
    if (other.Empty()) return;
    if (Empty()) {
      *this = other;
      return;
    }
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
  }
};
constexpr Box kNoBox{0, 0, -1, -1};

struct Blob {
  int x = 0;
  int y = 0;
  int r = 0;
  int g = 0;
  int b = 0;
  int diff = 0;
};

// A blob whose seed, rays and draws are made, waiting to be laid: the draws of its fade and
// of its box's jitter are replayed from the generator's state before them.
struct WaitingBlob {
  Blob blob;
  Box box;
  std::array<TPoint, kRays> vertices;
  std::uint32_t fadeSeed = 0;
  bool laid = false;  // laid already because a later blob read where it lies
};

// The seeds and rays of the blobs are found in order on the calling thread; each reads the
// painting only at its seed candidates and inside its box. A blob found waits to be laid; the
// waiting blobs are handed out in a batch and laid side by side while the calling thread goes
// on finding the next ones. No two of them meet: a read where a waiting blob lies first lays
// that blob on the calling thread (rays cast over one are cast again), a read where a blob
// handed out lies ends the calling thread's tries until the batch is laid (that try is made
// again from its first draw), and a blob reads and writes the painting only inside its box.
// Each blob is drawn and grained on a scratch picture of its own, so the pixels its polygon
// leaves outside the box land nowhere.
class BlobPainter {
 public:
  BlobPainter(const Bitmap& src, Bitmap& dst, int k)
      : src_(src), dst_(dst), w_(src.Width()), h_(src.Height()), k_(k),
        waitingCells_(src.Width(), src.Height()), handedCells_(src.Width(), src.Height()) {}

  // Up to ten candidates for a seed point; false when none was taken. Within the first
  // sweeps a candidate on painted paper is drawn again up to four times, to cover the white
  // first.
  bool FindSeed(bool whiteFirst, int limit, Blob& blob) {
    if (w_ < 1 || h_ < 1) return false;  // no pixel to start from
    auto painting = [&](int x, int y) {
      LayWhereRead({x, y, x, y});
      return Dst(x, y);
    };
    for (int count = 0;;) {
      int x = Random(w_ - 1);
      int y = Random(h_ - 1);
      const std::uint8_t* d = painting(x, y);
      if (whiteFirst) {
        for (int again = 0; again < 4 && !blocked_ && Sum3(d) < 765; ++again) {
          x = Random(w_ - 1);
          y = Random(h_ - 1);
          d = painting(x, y);
        }
      }
      if (blocked_) return false;
      const std::uint8_t* s = Src(x, y);
      blob.x = x;
      blob.y = y;
      blob.b = s[0];
      blob.g = s[1];
      blob.r = s[2];
      blob.diff = Distance3(d, blob.b, blob.g, blob.r);
      if (Sum3(d) == 765 && Sum3(s) < 700) return true;
      if (++count == kCandidates) return false;
      if (blob.diff > limit) return true;
    }
  }

  // The rays on the painting as the blobs before left it.
  Box CastRaysInOrder(const Directions& dirs, const Blob& blob, int reach, std::array<TPoint, kRays>& vertices) {
    const std::uint32_t before = RandSeed;
    for (;;) {
      const Box box = CastRays(dirs, blob, reach, vertices);
      if (!LayWhereRead(box) || blocked_) return box;
      RandSeed = before;
    }
  }

  // Casts the rays and returns the bounding box of their samples; the polygon goes to
  // vertices. Where the first ray runs long the others are cast side by side: a ray only
  // reads, and only the smoothing of the lengths and their draws go in order.
  Box CastRays(const Directions& dirs, const Blob& blob, int reach, std::array<TPoint, kRays>& vertices) {
    std::array<int, kRays> lens;
    Box box{w_, h_, 0, 0};
    lens[0] = RayLength(dirs, blob, reach, 0, box);
    if (lens[0] >= kLongRay && ThreadCount() > 1) {
      std::array<Box, kRays> boxes;
      ParallelFor(kRays - 1, kRaysTogether, [&](int begin, int end) {
        for (int i = begin + 1; i <= end; ++i) {
          boxes[i] = {w_, h_, 0, 0};
          lens[i] = RayLength(dirs, blob, reach, i, boxes[i]);
        }
      });
      for (int i = 1; i < kRays; ++i) {
        box.left = std::min(box.left, boxes[i].left);
        box.top = std::min(box.top, boxes[i].top);
        box.right = std::max(box.right, boxes[i].right);
        box.bottom = std::max(box.bottom, boxes[i].bottom);
      }
    } else {
      for (int i = 1; i < kRays; ++i) lens[i] = RayLength(dirs, blob, reach, i, box);
    }
    int prev = 0;
    for (int i = 0; i < kRays; ++i) {
      int len = lens[i];
      if (prev > 0) len = (len * 4 + prev * 7) / 11;
      len = len * (100 - Random(6)) / 100;
      prev = len;
      vertices[i] = {blob.x + Along(dirs.cosA[i], len), blob.y + Along(dirs.sinA[i], len)};
    }
    return box;
  }

  // How far ray i runs before its budget is spent; its samples widen box.
  int RayLength(const Directions& dirs, const Blob& blob, int reach, int i, Box& box) {
    const float ca = dirs.cosA[i], sa = dirs.sinA[i];
    int len = 1;
    int budget = reach;
    while (budget > 0) {
      const int px = blob.x + Along(ca, len), py = blob.y + Along(sa, len);
      if (px < 0 || px >= w_ || py < 0 || py >= h_) break;
      box.left = std::min(box.left, px);
      box.top = std::min(box.top, py);
      box.right = std::max(box.right, px);
      box.bottom = std::max(box.bottom, py);
      int c = Distance3(Src(px, py), blob.b, blob.g, blob.r) - Distance3(Dst(px, py), blob.b, blob.g, blob.r) / 19;
      if (c > 300)
        c *= 4;
      else if (c > 120)
        c *= 2;
      budget -= c * k_;
      ++len;
    }
    return len;
  }

  // Keeps the blob to be laid with the others waiting, and moves the generator on past the
  // draws of its fade and its box's jitter.
  void Wait(const Blob& blob, const Box& box, const std::array<TPoint, kRays>& vertices) {
    WaitingBlob& w = waiting_.emplace_back();
    w.blob = blob;
    w.box = box;
    w.vertices = vertices;
    w.fadeSeed = RandSeed;
    std::uint64_t area = 0;
    if (!box.Empty()) {
      area = static_cast<std::uint64_t>(box.right - box.left + 1) * (box.bottom - box.top + 1);
      waitingCells_.MarkChanged(box.left, box.top, box.right, box.bottom);
    }
    SkipRandomDraws(1 + area);
    waitingPixels_ += area;
  }

  // Enough waits that a cancel would have to wait for them.
  bool Full() const { return waiting_.size() >= kMaxWaiting || waitingPixels_ >= kMaxWaitingPixels; }

  // Whether a read since the blobs were handed out met one of them: the try is to be made again
  // once they are laid.
  bool Blocked() const { return blocked_; }

  void LayWaiting() {
    LayWaitingAlongside(nullptr);
  }

  // Hands the waiting blobs out to be laid. When given, the calling thread meanwhile runs
  // `alongside`, in which further blobs may be found and wait, until a read meets one handed out
  // (Blocked()); then it lays too.
  void LayWaitingAlongside(const std::function<void()>* alongside) {
    // The blobs keep their places when the lists are swapped.
    std::vector<Band> bands;
    for (WaitingBlob& w : waiting_)
      if (!w.laid) AddBands(w, bands);
    if (bands.empty()) return Clear();
    handed_.swap(waiting_);
    std::swap(handedCells_, waitingCells_);
    Clear();
    std::atomic<std::size_t> next{0};
    const std::thread::id caller = std::this_thread::get_id();
    bool alongsideRan = false;  // only the calling thread reads and sets it
    ParallelFor(alongside ? ThreadCount() : static_cast<int>(bands.size()), 1, [&](int begin, int end) {
      if (alongside && !alongsideRan && std::this_thread::get_id() == caller) {
        alongsideRan = true;
        (*alongside)();
      }
      Bitmap sn = TakeScratch();
      if (alongside) {
        for (std::size_t i = next++; i < bands.size(); i = next++) LayBand(bands[i], sn);
      } else {
        for (int i = begin; i < end; ++i) LayBand(bands[i], sn);
      }
      GiveBackScratch(std::move(sn));
    });
    handed_.clear();
    handedCells_.NextBatch();
    blocked_ = false;
  }

 private:
  struct Band {
    const WaitingBlob* blob;
    int top;
    int bottom;
  };
  void LayBand(const Band& b, Bitmap& sn) { Lay(*b.blob, b.top, b.bottom, sn); }

  // A large blob is laid in bands of rows, so that no thread is left with much more than the
  // others.
  static void AddBands(const WaitingBlob& w, std::vector<Band>& bands) {
    const Box& box = w.box;
    if (box.Empty()) return;
    const int rows = std::max(kBandRows, kBandPixels / (box.right - box.left + 1));
    for (int top = box.top; top <= box.bottom; top += rows) bands.push_back({&w, top, std::min(box.bottom, top + rows - 1)});
  }

  static bool Meets(const Box& b, const Box& r) {
    return !b.Empty() && b.left <= r.right && r.left <= b.right && b.top <= r.bottom && r.top <= b.bottom;
  }

  void Clear() {
    waiting_.clear();
    waitingPixels_ = 0;
    waitingCells_.NextBatch();
  }

  // Lays at once the waiting blobs whose boxes meet the rectangle; true when there were any.
  bool LayWhereRead(const Box& r) {
    if (!handed_.empty() && !r.Empty() && handedCells_.AnyChanged(r.left, r.top, r.right, r.bottom)) blocked_ = true;
    if (blocked_) return false;
    if (waiting_.empty() || r.Empty() || !waitingCells_.AnyChanged(r.left, r.top, r.right, r.bottom)) return false;
    std::uint64_t area = 0;
    for (const WaitingBlob& w : waiting_)
      if (!w.laid && Meets(w.box, r))
        area += static_cast<std::uint64_t>(w.box.right - w.box.left + 1) * (w.box.bottom - w.box.top + 1);
    if (area == 0) return false;
    if (area < kCallerLayPixels) {
      for (WaitingBlob& w : waiting_) {
        if (w.laid || !Meets(w.box, r)) continue;
        Lay(w, w.box.top, w.box.bottom, callerScratch_);
        w.laid = true;
      }
      return true;
    }
    // Blobs this large would leave the other threads waiting on the calling one. While a batch
    // is laid, the try ends and is made again once it is; otherwise they are laid side by side
    // now. The waiting blobs do not meet one another, so the order they are laid in does not
    // matter.
    if (!handed_.empty()) {
      blocked_ = true;
      return false;
    }
    std::vector<Band> bands;
    for (WaitingBlob& w : waiting_) {
      if (w.laid || !Meets(w.box, r)) continue;
      AddBands(w, bands);
      w.laid = true;
    }
    ParallelFor(static_cast<int>(bands.size()), 1, [&](int begin, int end) {
      Bitmap sn = TakeScratch();
      for (int i = begin; i < end; ++i) LayBand(bands[i], sn);
      GiveBackScratch(std::move(sn));
    });
    return true;
  }

  static constexpr std::size_t kMaxWaiting = 32;
  static constexpr std::uint64_t kMaxWaitingPixels = 1u << 22;
  static constexpr int kBandRows = 8;
  static constexpr int kBandPixels = 16384;
  // A first ray this long makes the rest worth casting side by side, a few to a thread at least.
  static constexpr int kLongRay = 100;
  static constexpr int kRaysTogether = 8;
  // Blobs a read meets are laid on the calling thread alone below this many pixels of boxes.
  static constexpr std::uint64_t kCallerLayPixels = 4 * kBandPixels;

  // Rows top..bottom of the blob's box: draws the blob over a copy of the painting there,
  // grains it and blends it into dst. Each pixel is the same whatever the bands: the polygon is
  // filled row by row, and the outline's pixels do not depend on where the picture ends.
  void Lay(const WaitingBlob& w, int top, int bottom, Bitmap& sn) {
    const Blob& blob = w.blob;
    const Box& box = w.box;
    std::uint32_t seed = w.fadeSeed;
    const int fade = RandomFrom(seed, 30 - blob.diff * 30 / 765) + 5;
    const int bw = box.right - box.left + 1, bh = box.bottom - box.top + 1, rows = bottom - top + 1;
    const std::size_t rowBytes = static_cast<std::size_t>(bw) * 3;
    // A scratch larger than the band keeps what the polygon draws beyond it, which is never read.
    if (sn.Width() < bw || sn.Height() < rows) sn = Bitmap(std::max(bw, sn.Width()), std::max(rows, sn.Height()));
    for (int y = 0; y < rows; ++y) std::memcpy(sn.ScanLine(y), Dst(box.left, top + y), rowBytes);
    std::array<TPoint, kRays> local;
    for (int i = 0; i < kRays; ++i) local[i] = {w.vertices[i].x - box.left, w.vertices[i].y - top};
    Canvas& c = sn.canvas();
    const TColor colour = RGB(blob.r, blob.g, blob.b);
    c.Pen.Color = colour;
    c.Pen.Style = PenStyle::psSolid;
    c.Brush.Color = colour;
    c.Brush.Style = BrushStyle::bsSolid;
    c.Polygon(local);

    if (std::abs(box.left - box.right) + std::abs(box.top - box.bottom) >= 20)
      Grain(blob, box.left, box.right, top, bottom, sn);

    // The box takes one draw per pixel, column by column; used row by row, a row's draws lie
    // bh draws apart.
    const RandomDrawsAhead nextColumn(static_cast<std::uint64_t>(bh));
    std::uint32_t rowSeed = RandSeedAfter(seed, static_cast<std::uint64_t>(top - box.top));
    for (int py = top; py <= bottom; ++py) {
      rowSeed = NextRandomState(rowSeed);
      std::uint32_t draw = rowSeed;
      const std::int64_t oy = py - blob.y;
      std::uint8_t* d = Dst(box.left, py);
      const std::uint8_t* s = sn.ScanLine(py - top);
      for (int px = box.left; px <= box.right; ++px, d += 3, s += 3, draw = nextColumn(draw)) {
        // Where Sn equals the painting the blend changes nothing.
        if (d[0] == s[0] && d[1] == s[1] && d[2] == s[2]) continue;
        const std::int64_t ox = px - blob.x;
        const int dist = static_cast<int>(std::floor(std::sqrt(static_cast<double>(oy * oy + ox * ox))));
        const int a = ClampInt(fade + dist / 6 + DrawValue(draw, 5), 0, 90);
        for (int ch = 0; ch < 3; ++ch) d[ch] = static_cast<std::uint8_t>((a * d[ch] + (100 - a) * s[ch]) / 100);
      }
    }
  }

  // sn holds rows top..bottom of columns left..right, its first row and column at (left, top).
  static void Grain(const Blob& blob, int left, int right, int top, int bottom, Bitmap& sn) {
    const int mean = WatercolorTextureTable.Mean();
    for (int py = top; py <= bottom; ++py) {
      const int ty = py % 767;
      std::uint8_t* s = sn.ScanLine(py - top);
      int tx = (left + blob.r) % 1023;
      for (int px = left; px <= right; ++px, s += 3, tx = tx == 1022 ? 0 : tx + 1) {
        if (s[0] != blob.b || s[1] != blob.g || s[2] != blob.r) continue;
        const int t = WatercolorTextureTable.At(tx, ty);
        const int delta = (mean - t) * 64 / 255;
        s[0] = static_cast<std::uint8_t>(ClampByte(blob.b + delta));
        s[1] = static_cast<std::uint8_t>(ClampByte(blob.g + delta));
        s[2] = static_cast<std::uint8_t>(ClampByte(blob.r + delta));
      }
    }
  }

  // Scratch pictures are handed from one lay to the next, so that a run allocates about one
  // for each thread.
  Bitmap TakeScratch() {
    std::lock_guard<std::mutex> lock(scratchMutex_);
    if (scratch_.empty()) return Bitmap();
    Bitmap sn = std::move(scratch_.back());
    scratch_.pop_back();
    return sn;
  }
  void GiveBackScratch(Bitmap&& sn) {
    std::lock_guard<std::mutex> lock(scratchMutex_);
    scratch_.push_back(std::move(sn));
  }

  const std::uint8_t* Src(int x, int y) const { return src_.ScanLine(y) + x * 3; }
  std::uint8_t* Dst(int x, int y) { return dst_.ScanLine(y) + x * 3; }

  std::mutex scratchMutex_;
  std::vector<Bitmap> scratch_;
  const Bitmap& src_;
  Bitmap& dst_;
  int w_;
  int h_;
  int k_;
  std::vector<WaitingBlob> waiting_;
  Bitmap callerScratch_;
  std::uint64_t waitingPixels_ = 0;
  BatchCells waitingCells_;
  // The blobs being laid while the calling thread goes on, and their cells.
  std::vector<WaitingBlob> handed_;
  BatchCells handedCells_;
  bool blocked_ = false;
};

// Lightens through the luminance, more where a colour is dull, and adds a little brightness.
// Every pixel goes through the conversion and back, which by itself can move a channel.
void LiftLights(Bitmap& dst, int tb4) {
  const int divisor = (255 - tb4) * 32 + 2;
  const int added = tb4 / 5;
  // The result depends on the colour alone: a small cache of the last colour seen at each slot,
  // one for each range of rows.
  constexpr std::size_t kSlots = 1u << 16;
  const int h = dst.Height(), threads = std::max(1, ThreadCount());
  ParallelFor(h, std::max(RowGrain(dst.Width()), (h + threads - 1) / threads), [&](int begin, int end) {
    std::vector<std::uint32_t> keys(kSlots, 0xFFFFFFFFu), values(kSlots);
    for (int y = begin; y < end; ++y) {
      std::uint8_t* p = dst.ScanLine(y);
      for (int x = 0; x < dst.Width(); ++x, p += 3) {
        const std::uint32_t key = p[0] | (p[1] << 8) | (p[2] << 16);
        const std::size_t slot = (key * 2654435761u) >> 16;
        if (keys[slot] != key) {
          int hue = 0, lum = 0, sat = 0;
          ColorRGBToHLS(RGB(p[2], p[1], p[0]), hue, lum, sat);
          if (tb4 > 0) {
            const int t = std::max(((240 - sat) * 2 + (lum - 128) / 2) * 255 / divisor, 0);
            lum = std::min(lum + t, 240);
          }
          const TColor back = ColorHLSToRGB(hue, lum, sat);
          keys[slot] = key;
          values[slot] = static_cast<std::uint32_t>(std::min(GetBValue(back) + added, 255)) |
                         static_cast<std::uint32_t>(std::min(GetGValue(back) + added, 255)) << 8 |
                         static_cast<std::uint32_t>(std::min(GetRValue(back) + added, 255)) << 16;
        }
        const std::uint32_t v = values[slot];
        p[0] = static_cast<std::uint8_t>(v);
        p[1] = static_cast<std::uint8_t>(v >> 8);
        p[2] = static_cast<std::uint8_t>(v >> 16);
      }
    }
  });
}

// Lays the pencil hatching over the painting as a multiply of strength tb3; the last column
// and row are left out.
void BlendOutline(Bitmap& dst, const Bitmap& outline, int tb3) {
  ParallelFor(dst.Height() - 1, RowGrain(dst.Width()), [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      std::uint8_t* d = dst.ScanLine(y);
      const std::uint8_t* o = outline.ScanLine(y);
      for (int x = 0; x <= dst.Width() - 2; ++x, d += 3, o += 3) {
        const int g = (std::max<int>(o[0], 20) + std::max<int>(o[1], 20) + std::max<int>(o[2], 20)) / 3;
        for (int c = 0; c < 3; ++c)
          d[c] = static_cast<std::uint8_t>((d[c] * (255 - tb3) + tb3 * (d[c] * g / 255)) / 255);
      }
    }
  });
}

void DrawDoubleFrame(Canvas& c) {
  c.Pen.Color = clBlack;
  c.MoveTo(0, 0);
  c.LineTo(199, 0);
  c.LineTo(199, 199);
  c.LineTo(0, 199);
  c.LineTo(0, 0);
  c.MoveTo(1, 1);
  c.LineTo(198, 1);
  c.LineTo(198, 198);
  c.LineTo(1, 198);
  c.LineTo(1, 1);
}

}  // namespace

void WatercolorBlobs(EffectContext& ctx, const Bitmap& srcIn, Bitmap& dst, int tb1, int tb2, int tb5, int tb3,
                     int tb4) {
  const int k = (255 - tb2) / 20 + 1;
  ctx.Form4.SetEffect(TEffectKind::Painting9);

  Bitmap converted;
  const Bitmap& src = As24Bit(srcIn, converted);
  const int w = src.Width(), h = src.Height();
  if (dst.Format() != PixelFormat::pf24bit) dst.SetPixelFormat(PixelFormat::pf24bit);
  dst.SetSize(w, h);
  dst.canvas().Brush.Color = clWhite;
  dst.canvas().Brush.Style = BrushStyle::bsSolid;
  dst.canvas().FillRect({0, 0, w, h});

  const bool preview = ctx.PreviewMode();
  Canvas& previewCanvas = ctx.Form4.Image2().canvas();
  StartPreviewOnWhite(ctx);

  RandSeed = 1969;
  const Directions dirs;

  ReportProgress(ctx, 0, 100, 1, 2);

  Bitmap outline(w, h);
  if (tb3 > 0) DrawSobelHatching(ctx, src, outline, 50 - tb3 / 8, 210, 15);
  ctx.ProcessMessages();

  const int perSweep = static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(w) * h / 40000, 1, 100));
  const int lastSweep = tb1 * 75;
  const int whiteFirstSweeps = tb1 * 12;
  const int spread = 105 - tb5;

  BlobPainter painter(src, dst, k);
  std::array<TPoint, kRays> vertices;
  // What the result pane has not seen yet: all of it at first, then the boxes of new blobs.
  Box unshown{0, 0, w - 1, h - 1};

  int j = 0, n = 0;
  // One try; false when it read where a blob handed out to be laid lies, with nothing done.
  auto tryOnce = [&]() -> bool {
    const std::uint32_t start = RandSeed;
    const int limit = Random(spread * 6) + spread * 2;
    Blob blob;
    const bool found = painter.FindSeed(j < whiteFirstSweeps, limit, blob);
    Box box = kNoBox;
    if (found) box = painter.CastRaysInOrder(dirs, blob, (185000 - 2 * j) / 100, vertices);
    if (painter.Blocked()) {
      RandSeed = start;
      return false;
    }
    if (found) {
      painter.Wait(blob, box, vertices);
      unshown.Include(box);
    }
    return true;
  };
  auto next = [&] {
    if (++n > perSweep) {
      n = 0;
      ++j;
    }
  };
  bool cancelled = false;
  // While the blobs handed out are laid, the tries of the sweeps that show nothing go on.
  const std::function<void()> alongside = [&] {
    while (j <= lastSweep && j % 25 != 0 && !painter.Full()) {
      if (!tryOnce()) return;
      if (ctx.CancelRequested()) {
        cancelled = true;
        return;
      }
      next();
    }
  };

  while (j <= lastSweep) {
    tryOnce();  // nothing is handed out here
    if (j % 25 == 0) {
      ReportProgress(ctx, j, tb1 * 100, 2, 2);
      ctx.ProcessMessages();
      if (j % 50 == 0 && !ctx.Form1.RetouchMode) {
        if (!preview) {
          // The pane paints at a bounded rate: the blobs waiting are laid for it only when it
          // would show them at once, and what it missed stays in `unshown` for the next time.
          if (ctx.Form1.PartialResultDue()) {
            painter.LayWaiting();
            if (ctx.Form1.Running && !unshown.Empty()) {
              ctx.Form1.Image2().canvas().BitBlt(unshown.left, unshown.top, unshown.right - unshown.left + 1,
                                                 unshown.bottom - unshown.top + 1, dst, unshown.left, unshown.top);
              unshown = kNoBox;
            }
            ctx.Form1.RefreshImage2();
          }
        } else if (ctx.Form4.PreviewPaintDue()) {
          painter.LayWaiting();
          ShowInPreview(ctx, dst);
          DrawDoubleFrame(previewCanvas);
          ctx.Form4.RefreshImage2();
        }
      }
    }
    cancelled = ctx.CancelRequested();
    if (!cancelled) {
      next();
      if (painter.Full()) painter.LayWaitingAlongside(&alongside);
    }
    if (cancelled) {
      painter.LayWaiting();
      ReportProgress(ctx, 101, 100, 2, 2);
      return;
    }
  }
  painter.LayWaiting();

  LiftLights(dst, tb4);
  // Without edge intensity the blend weight is 0 and the outline changes nothing.
  if (tb3 != 0) BlendOutline(dst, outline, tb3);
  outline = Bitmap();
  ReportProgress(ctx, 101, 100, 2, 2);
  ctx.Form1.RefreshImage2();
}

}  // namespace limnara
