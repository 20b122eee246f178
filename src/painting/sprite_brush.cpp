#include "painting/sprite_brush.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <emmintrin.h>
#include <memory>
#include <utility>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/geometry.h"
#include "effects/neighbourhood_filters.h"
#include "effects/tone.h"
#include "gfx/numeric.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"

namespace limnara {

namespace {

// Marks a pixel without a recorded stroke.
constexpr int kNoStroke = 99'999'999;
// Brush pixels at or above this red level lie outside the mark.
constexpr int kOutsideMark = 245;
constexpr int kOrientations = 10;

struct TMatch {
  std::int32_t Error;
  std::uint8_t Orientation;
  std::uint8_t Red;
  std::uint8_t Green;
  std::uint8_t Blue;
};
constexpr TMatch kNoMatch{.Error = kNoStroke, .Orientation = 0, .Red = 0, .Green = 0, .Blue = 0};

// A record for each of w x h pixels, none holding a stroke; the pages are first touched on
// every core.
std::unique_ptr<TMatch[]> NoMatches(int w, int h) {
  auto grid = std::make_unique_for_overwrite<TMatch[]>(static_cast<std::size_t>(w) * h);
  ParallelFor(h, RowGrain(w), [&](int begin, int end) {
    std::fill(grid.get() + static_cast<std::size_t>(begin) * w, grid.get() + static_cast<std::size_t>(end) * w, kNoMatch);
  });
  return grid;
}

// One pixel of a brush mark: its place in the orientation square and its red level.
struct InkPixel {
  int bx;
  int by;
  int b;
};

// The mark's square in rows of 16-pixel chunks, for matching inside the picture 16 pixels at a
// time: a byte mask of the mark's pixels (for the mean) and each pixel's weight 255 - b, 0
// outside the mark (for the error).
struct InkSquare {
  int chunks = 0;  // per row
  std::vector<std::uint8_t> mask;
  std::vector<std::uint16_t> weight;
};

struct Orientation {
  std::vector<InkPixel> ink;  // row by row
  InkSquare square;
};

Orientation CollectInk(const Bitmap& bmp) {
  Orientation o;
  const int chunks = (bmp.Width() + 15) / 16;
  o.square.chunks = chunks;
  o.square.mask.assign(static_cast<std::size_t>(bmp.Height()) * chunks * 16, 0);
  o.square.weight.assign(o.square.mask.size(), 0);
  for (int by = 0; by < bmp.Height(); ++by) {
    const std::uint8_t* row = bmp.ScanLine(by);
    for (int bx = 0; bx < bmp.Width(); ++bx) {
      const int b = row[bx * 3 + 2];
      if (b < kOutsideMark) {
        o.ink.push_back({bx, by, b});
        const std::size_t at = static_cast<std::size_t>(by) * chunks * 16 + bx;
        o.square.mask[at] = 0xFF;
        o.square.weight[at] = static_cast<std::uint16_t>(255 - b);
      }
    }
  }
  return o;
}

// The source's blue, green and red in three planes of `stride` bytes a row, each row with a
// margin of `margin` bytes on its left and `margin` + 16 on its right, so that the chunks of a
// mark reaching past the picture's side edges stay in memory (what they read there is masked).
struct SourcePlanes {
  int stride = 0;
  int margin = 0;
  std::vector<std::uint8_t> bytes;  // blue rows, then green, then red
  std::size_t planeSize = 0;

  // The channel's pixel (0, 0).
  const std::uint8_t* Plane(int channel) const { return bytes.data() + channel * planeSize + margin; }
};

SourcePlanes SplitPlanes(const Bitmap& src, int w, int h, int margin) {
  SourcePlanes planes;
  planes.stride = w + 2 * margin + 16;
  planes.margin = margin;
  planes.planeSize = static_cast<std::size_t>(planes.stride) * h + 16;
  planes.bytes.assign(planes.planeSize * 3, 0);
  ParallelFor(h, RowGrain(w), [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const std::uint8_t* s = src.ScanLine(y);
      std::uint8_t* d[3];
      for (int ch = 0; ch < 3; ++ch) d[ch] = const_cast<std::uint8_t*>(planes.Plane(ch)) + static_cast<std::size_t>(y) * planes.stride;
      for (int x = 0; x < w; ++x)
        for (int ch = 0; ch < 3; ++ch) d[ch][x] = s[x * 3 + ch];
    }
  });
  return planes;
}

// The local edge strength: how far each pixel lies from the mean of its eight neighbours.
std::vector<std::uint8_t> EdgeMap(const Bitmap& src, int w, int h) {
  std::vector<std::uint8_t> edge(static_cast<std::size_t>(w) * h, 0);
  ParallelFor(std::max(h - 2, 0), RowGrain(w), [&](int begin, int end) {
    for (int y = begin + 1; y <= end; ++y) {
      const std::uint8_t* up = src.ScanLine(y - 1);
      const std::uint8_t* mid = src.ScanLine(y);
      const std::uint8_t* down = src.ScanLine(y + 1);
      for (int x = 1; x <= w - 2; ++x) {
        int total = 0;
        for (int c = 0; c < 3; ++c) {
          const int l = (x - 1) * 3 + c, m = x * 3 + c, r = (x + 1) * 3 + c;
          const int n = (up[l] + up[m] + up[r] + mid[l] + mid[r] + down[l] + down[m] + down[r]) / 8;
          total += std::abs(mid[m] - n);
        }
        edge[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(total / 3);
      }
    }
  });
  return edge;
}

inline int Blend(int channel, int b, int colour) { return (channel * b + colour * (255 - b)) >> 8; }

inline void BlendInto(std::uint8_t* d, int b, int cR, int cG, int cB) {
  d[0] = static_cast<std::uint8_t>(Blend(d[0], b, cB));
  d[1] = static_cast<std::uint8_t>(Blend(d[1], b, cG));
  d[2] = static_cast<std::uint8_t>(Blend(d[2], b, cR));
}

// The working copy of the brush: the user's brush, or the pass's cell of the brush sheet.
const Bitmap& LoadBrush(EffectContext& ctx, int pass) {
  Bitmap& brush = ctx.Form1.BrushImage();
  if (ctx.Form4.CheckBox5()) {
    brush.Assign(ctx.Picture(RepositoryPicture::CustomBrush));
  } else {
    brush.SetPixelFormat(PixelFormat::pf24bit);
    brush.SetSize(250, 250);
    CopyImageListCell(ctx.Picture(RepositoryPicture::Form1ImageList2), brush, 250, 250, 1, pass == 1 ? 2 : 7);
  }
  return brush;
}

// The brush scaled to size x size and turned in steps of 18 degrees.
std::array<Orientation, kOrientations> TurnBrush(EffectContext& ctx, const Bitmap& brush, int size) {
  std::array<Orientation, kOrientations> orientations;
  Bitmap turned, scratch;
  for (int k = 0; k < kOrientations; ++k) {
    turned = Bitmap(size, size);
    // An empty custom brush has no ink: its orientations stay white.
    if (!brush.Empty()) ResizeBilinear(brush, turned);
    if (k != 0) {
      if (k == 5)
        RotateQuarterCopy(1, turned, scratch);
      else
        RotateKeepingSize(ctx, turned, scratch, k * 18);
      const int ox = (scratch.Width() - size) / 2, oy = (scratch.Height() - size) / 2;
      turned.canvas().CopyRect({0, 0, size, size}, scratch, {ox, oy, ox + size, oy + size});
    }
    orientations[k] = CollectInk(turned);
  }
  return orientations;
}

// A stroke of the search as it was drawn: its pixel and the jitter of its stamp.
struct SearchStamp {
  int x;
  int y;
  int dx;
  int dy;
};

// One call's pictures, brush and per-pixel records, shared by its two phases.
struct StrokeCanvas {
  EffectContext& ctx;
  BrushProgressPlan plan;
  // Null while the strokes are only planned: they are then kept in `planned`.
  Bitmap* dst;
  int w, h, size, half;
  const std::uint8_t* srcBase;
  std::ptrdiff_t srcStride;
  std::unique_ptr<TMatch[]> grid;
  std::vector<std::uint8_t> edge;
  SourcePlanes planes{};
  std::vector<std::uint8_t*> dstRows{};
  std::array<Orientation, kOrientations> orientations{};
  bool preview = false;
  bool retouch = false;
  std::vector<SearchStamp> planned{};

  TMatch& Match(int x, int y) { return grid[static_cast<std::size_t>(y) * w + x]; }
  int Edge(int x, int y) const { return edge[static_cast<std::size_t>(y) * w + x]; }
};

// Whether the size x size square whose top left pixel is `p` is white: every mark inside it
// then matches with no error, the first orientation the one kept.
bool WhiteSquare(const std::uint8_t* p, std::ptrdiff_t stride, int size) {
  const int bytes = size * 3;
  for (int row = 0; row < size; ++row, p += stride) {
    std::uint8_t all = 0xFF;
    for (int i = 0; i < bytes; ++i) all &= p[i];
    if (all != 0xFF) return false;
  }
  return true;
}

// The earlier orientation wins a tie.
inline void KeepIfBetter(TMatch& match, int orientation, int error, int mR, int mG, int mB) {
  if (error >= match.Error) return;
  match.Orientation = static_cast<std::uint8_t>(orientation);
  match.Error = error;
  match.Red = static_cast<std::uint8_t>(mR);
  match.Green = static_cast<std::uint8_t>(mG);
  match.Blue = static_cast<std::uint8_t>(mB);
}

inline int SumLanes(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4E));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));
  return _mm_cvtsi128_si32(v);
}

inline __m128i Load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

// Matches the orientations 16 pixels at a time over the planes, with the sums, means and
// per-pixel rounding of a pixel-by-pixel loop. Unclipped, every mark pixel lies in the picture;
// clipped, the mean is taken over the mark's pixels inside all but the picture's last row and
// column, and the error over those inside the picture.
template <bool kClipped>
void MatchInLanes(const StrokeCanvas& c, int x, int y, TMatch& match) {
  const int half = c.half, size = c.size, stride = c.planes.stride;
  const std::ptrdiff_t corner = static_cast<std::ptrdiff_t>(y - half) * stride + (x - half);
  const std::uint8_t* planeB = c.planes.Plane(0) + corner;
  const std::uint8_t* planeG = c.planes.Plane(1) + corner;
  const std::uint8_t* planeR = c.planes.Plane(2) + corner;
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi16(1);
  const int chunks = c.orientations[0].square.chunks;
  int row0 = 0, sumRows = size, errorRows = size;
  // The columns each part takes, as byte masks over a row of chunks.
  alignas(16) std::uint8_t sumColumns[256 + 16], errorColumns[256 + 16];
  if constexpr (kClipped) {
    row0 = std::max(0, half - y);
    sumRows = std::min(size, c.h - 1 - y + half);
    errorRows = std::min(size, c.h - y + half);
    const int col0 = std::max(0, half - x);
    const int sumCols = std::min(size, c.w - 1 - x + half), errorCols = std::min(size, c.w - x + half);
    for (int bx = 0; bx < chunks * 16; ++bx) {
      sumColumns[bx] = bx >= col0 && bx < sumCols ? 0xFF : 0;
      errorColumns[bx] = bx >= col0 && bx < errorCols ? 0xFF : 0;
    }
  }
  for (int j = 0; j < kOrientations; ++j) {
    const Orientation& o = c.orientations[j];
    const std::uint8_t* mask = o.square.mask.data();
    __m128i sumB = zero, sumG = zero, sumR = zero, marked = zero;
    for (int row = row0; row < sumRows; ++row) {
      const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(row) * stride;
      for (int k = 0; k < chunks; ++k) {
        __m128i m = Load16(mask + (row * chunks + k) * 16);
        if constexpr (kClipped) {
          m = _mm_and_si128(m, Load16(sumColumns + k * 16));
          marked = _mm_add_epi64(marked, _mm_sad_epu8(m, zero));
        }
        const std::ptrdiff_t px = at + k * 16;
        sumB = _mm_add_epi64(sumB, _mm_sad_epu8(_mm_and_si128(m, Load16(planeB + px)), zero));
        sumG = _mm_add_epi64(sumG, _mm_sad_epu8(_mm_and_si128(m, Load16(planeG + px)), zero));
        sumR = _mm_add_epi64(sumR, _mm_sad_epu8(_mm_and_si128(m, Load16(planeR + px)), zero));
      }
    }
    const int count = kClipped ? SumLanes(marked) / 255 : static_cast<int>(o.ink.size());
    int mR = 0, mG = 0, mB = 0;
    if (count > 0) {
      mR = SumLanes(sumR) / count;
      mG = SumLanes(sumG) / count;
      mB = SumLanes(sumB) / count;
    }
    const __m128i meanB = _mm_set1_epi8(static_cast<char>(mB));
    const __m128i meanG = _mm_set1_epi8(static_cast<char>(mG));
    const __m128i meanR = _mm_set1_epi8(static_cast<char>(mR));
    const std::uint16_t* weight = o.square.weight.data();
    __m128i total = zero;
    for (int row = row0; row < errorRows; ++row) {
      const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(row) * stride;
      for (int k = 0; k < chunks; ++k) {
        const std::ptrdiff_t px = at + k * 16;
        const __m128i b = Load16(planeB + px);
        const __m128i g = Load16(planeG + px);
        const __m128i r = Load16(planeR + px);
        const __m128i db = _mm_or_si128(_mm_subs_epu8(b, meanB), _mm_subs_epu8(meanB, b));
        const __m128i dg = _mm_or_si128(_mm_subs_epu8(g, meanG), _mm_subs_epu8(meanG, g));
        const __m128i dr = _mm_or_si128(_mm_subs_epu8(r, meanR), _mm_subs_epu8(meanR, r));
        const std::uint16_t* wt = weight + (row * chunks + k) * 16;
        __m128i inside = zero;
        if constexpr (kClipped) inside = Load16(errorColumns + k * 16);
        for (int half8 = 0; half8 < 2; ++half8) {
          const __m128i d = half8 == 0
              ? _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(db, zero), _mm_unpacklo_epi8(dg, zero)), _mm_unpacklo_epi8(dr, zero))
              : _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(db, zero), _mm_unpackhi_epi8(dg, zero)), _mm_unpackhi_epi8(dr, zero));
          __m128i w = Load16(wt + half8 * 8);
          if constexpr (kClipped)
            w = _mm_and_si128(w, half8 == 0 ? _mm_unpacklo_epi8(inside, inside) : _mm_unpackhi_epi8(inside, inside));
          // d * w stays below 2^18: its low half shifted, with the high half's two bits above.
          const __m128i scaled = _mm_or_si128(_mm_srli_epi16(_mm_mullo_epi16(d, w), 5), _mm_slli_epi16(_mm_mulhi_epu16(d, w), 11));
          total = _mm_add_epi32(total, _mm_madd_epi16(scaled, ones));
        }
      }
    }
    KeepIfBetter(match, j, SumLanes(total), mR, mG, mB);
  }
}

// Keeps in `match` the orientation whose mark, filled with the mean colour of the source under
// it, differs least from the source; `inner` says that every mark pixel lies in the picture.
void MatchOrientations(const StrokeCanvas& c, int x, int y, bool inner, TMatch& match) {
  const std::uint8_t* centre = c.srcBase + y * c.srcStride + x * 3;
  const int half = c.half;
  // Most of an outline's hatching is white paper.
  if (inner && !c.orientations[0].ink.empty() &&
      WhiteSquare(centre - half * c.srcStride - half * 3, c.srcStride, c.size)) {
    // The search looks at each pixel once, so its record holds no stroke yet; it is written
    // without being read, which on a large picture would wait for memory.
    match = {.Error = 0, .Orientation = 0, .Red = 255, .Green = 255, .Blue = 255};
    return;
  }
  if (inner)
    MatchInLanes<false>(c, x, y, match);
  else
    MatchInLanes<true>(c, x, y, match);
}

// Stamps the matched mark at (x, y), moved by (dx, dy).
void StampMoved(StrokeCanvas& c, int x, int y, int dx, int dy, const TMatch& match) {
  const int ax = std::abs(dx), ay = std::abs(dy);
  const int size = c.size, half = c.half;
  for (const InkPixel& p : c.orientations[match.Orientation].ink) {
    // The stroke moves by (dx, dy) and is cut to the square shrunk by |dx| and |dy|.
    const int ox = p.bx + dx, oy = p.by + dy;
    if (ox < ax || ox > size - 1 - ax || oy < ay || oy > size - 1 - ay) continue;
    const int sx = x - half + ox, sy = y - half + oy;
    if (sx < 0 || sx >= c.w || sy < 0 || sy >= c.h) continue;
    BlendInto(c.dstRows[sy] + sx * 3, p.b, match.Red, match.Green, match.Blue);
  }
}

// Stamps the matched mark at (x, y), jittered by up to half of 14 - edge pixels, or only keeps
// the stroke when the strokes are planned.
void StampJittered(StrokeCanvas& c, int x, int y, int e, const TMatch& match) {
  const int clamped = std::min(e, 12);
  const int g = 14 - clamped;
  const int dx = Random(g) - g / 2;
  const int dy = Random(g) - g / 2;
  if (c.dst == nullptr)
    c.planned.push_back({x, y, dx, dy});
  else
    StampMoved(c, x, y, dx, dy, match);
}

// Phase 1: tries strokes across the whole picture, keeps the best per pixel and stamps it.
// Returns false when the run was cancelled.
bool SearchStrokes(StrokeCanvas& c, int ink, int range, int cooldownLength) {
  EffectContext& ctx = c.ctx;
  const int w = c.w, h = c.h, half = c.half;
  int cooldown = 0;
  // The generator's state is kept in a local between the looks at the windows and the
  // stamps' draws; a pixel's two draws are taken from one state side by side.
  constexpr RandomDrawsAhead kTwoDraws(2);
  std::uint32_t seed = RandSeed;
  for (int y = 0; y < h; ++y) {
    RandSeed = seed;
    if (!c.preview && c.plan.searchPass > 0 && y % 10 == 0) ReportProgress(ctx, y, h, c.plan.searchPass, c.plan.passes);
    seed = RandSeed;
    const bool innerRow = y - half >= 0 && y + half - 1 <= h - 2;
    for (int x = 0; x < w; ++x) {
      const int threshold = ink + DrawValue(NextRandomState(seed), ink / 8);
      seed = kTwoDraws(seed);
      const int e = c.Edge(x, y);
      if (e >= 5) cooldown = 0;
      if (cooldown > 0) --cooldown;
      const int r = DrawValue(seed, range);
      if (r < 97 - e || cooldown != 0) continue;
      RandSeed = seed;
      if (ctx.CancelRequested()) return false;

      TMatch& match = c.Match(x, y);
      // Inside, every mark pixel lies in the sampled area and no bound needs testing.
      const bool inner = innerRow && x - half >= 0 && x + half - 1 <= w - 2;
      MatchOrientations(c, x, y, inner, match);
      if (match.Error > threshold) continue;
      if (match.Error <= threshold / 8) cooldown = cooldownLength;
      StampJittered(c, x, y, e, match);
      seed = RandSeed;
    }
    RandSeed = seed;
    if (y % 15 == 0) {
      if (y % 45 == 0) ctx.Form1.RefreshImage2();
      ctx.ProcessMessages();
    }
    if (c.preview && c.plan.showInPreview && c.dst != nullptr && y % 10 == 0) {
      const bool show = ctx.Form4.PreviewPaintDue();
      if (show) ShowInPreview(ctx, *c.dst);
      ctx.ProcessMessages();
      if (show && c.plan.previewBar) DrawPreviewProgress(ctx, y * 150 / h);
      if (show && !c.retouch) ctx.Form4.RefreshImage2();
    }
    seed = RandSeed;
  }
  RandSeed = seed;
  return true;
}

// Stamps again the recorded stroke of (px, py); `rank` 0 is the block's best pick.
void Restamp(StrokeCanvas& c, int px, int py, int rank) {
  const TMatch& match = c.Match(px, py);
  const int cR = match.Red, cG = match.Green, cB = match.Blue;
  const bool edgeBlend = rank <= 2 && c.Edge(px, py) >= 10;
  const int left = px - c.half, top = py - c.half;
  const std::vector<InkPixel>& ink = c.orientations[match.Orientation].ink;
  if (!edgeBlend) {
    for (const InkPixel& p : ink) BlendInto(c.dstRows[top + p.by] + (left + p.bx) * 3, p.b, cR, cG, cB);
    return;
  }
  // The three best strokes on an edge mix half-and-half with a slightly shifted colour as
  // well, which keeps the edge crisp.
  const int shifted[3] = {ClampByte(cB + rank - 1), ClampByte(cG + rank - 1), ClampByte(cR + rank - 1)};
  const int colour[3] = {cB, cG, cR};
  for (const InkPixel& p : ink) {
    if (p.b >= 240) continue;
    std::uint8_t* d = c.dstRows[top + p.by] + (left + p.bx) * 3;
    for (int k = 0; k < 3; ++k) {
      const int mix = (d[k] * 50 + shifted[k] * 50) / 100;
      const int plain = Blend(d[k], p.b, colour[k]);
      d[k] = static_cast<std::uint8_t>((mix + plain) / 2);
    }
  }
}

// Phase 2: in each block of brush size, stamps again the best strokes phase 1 recorded,
// worst accepted first and best last. Repeatedly taking the block's lowest error, the earlier
// pixel of the column-by-column scan winning ties, is the same as sorting the recorded pixels
// by (error, scan position); blocks never overlap and no block holds pixel (0, 0), so the
// used-marks of the picking cannot reach another block. Returns false when cancelled. With
// `stop` given, the windows are left alone and only `stop` ends it early.
bool RestampBlocks(StrokeCanvas& c, int limit, int strokesPerCell, const std::atomic<bool>* stop = nullptr) {
  EffectContext& ctx = c.ctx;
  const int w = c.w, h = c.h, size = c.size, half = c.half;
  std::vector<std::pair<int, int>> candidates;
  for (int gy = h / size - 1; gy >= 1; --gy) {
    for (int gx = w / size - 1; gx >= 1; --gx) {
      const int x0 = gx * size - half, y0 = gy * size - half;
      candidates.clear();
      for (int col = 0; col < size; ++col) {
        const TMatch* column = &c.Match(x0 + col, y0);
        for (int row = 0; row < size; ++row) {
          const int error = column[static_cast<std::size_t>(row) * w].Error;
          if (error < kNoStroke && error <= limit) candidates.emplace_back(error, col * size + row);
        }
      }
      const std::size_t picks = std::min(candidates.size(), static_cast<std::size_t>(std::max(strokesPerCell, 0)) + 1);
      std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(picks), candidates.end());
      for (std::size_t n = picks; n-- > 0;)
        Restamp(c, x0 + candidates[n].second / size, y0 + candidates[n].second % size, static_cast<int>(n));
      if (stop != nullptr) {
        if (stop->load(std::memory_order_relaxed)) return false;
        continue;
      }
      // A block is shown only when the preview would paint it at once: the blocks go by in a
      // few microseconds each, and each showing scales the whole picture down.
      if (c.preview && c.plan.showInPreview && ctx.Form4.PreviewPaintDue()) {
        ShowInPreview(ctx, *c.dst);
        if (c.plan.previewBar) DrawPreviewProgress(ctx, 150 + (h - gy * size) * 50 / h);
        if (!c.retouch) ctx.Form4.RefreshImage2();
      }
      if (gx == 1) ctx.ProcessMessages();
      if (ctx.CancelRequested()) {
        ReportProgress(ctx, 101, 100, 1, 1);
        return false;
      }
      if (!c.preview && c.plan.restampPass > 0) ReportProgress(ctx, h - gy * size, h, c.plan.restampPass, c.plan.passes);
    }
  }
  return true;
}

}  // namespace

struct PlannedBrushstrokes::Strokes {
  StrokeCanvas c;
  int limit;
  int strokesPerCell;
};

namespace {

// Everything of one call up to its stroke search: the seeding, the edge map, the turned brush.
// Null when a cancel request was already set.
std::unique_ptr<PlannedBrushstrokes::Strokes> PrepareStrokes(EffectContext& ctx, const Bitmap& src, Bitmap& dst,
                                                             int size, int strokesPerCell, int pass,
                                                             const BrushProgressPlan& plan) {
  if (ctx.CancelRequested()) return nullptr;
  // Sizes below 2 would leave no block and no half, and above 256 the ink measure would pass
  // 32 bits; every caller passes 8 to 78.
  size = std::clamp(size, 2, 256);
  if (size % 2 != 0) ++size;

  StartPreviewProgress(ctx);
  RandSeed = 1969;

  if (dst.Format() != PixelFormat::pf24bit) dst.SetPixelFormat(PixelFormat::pf24bit);
  // Both pictures have one size in every caller; a mismatch paints only what they share.
  const int w = std::max(std::min(src.Width(), dst.Width()), 0);
  const int h = std::max(std::min(src.Height(), dst.Height()), 0);

  auto strokes = std::make_unique<PlannedBrushstrokes::Strokes>(PlannedBrushstrokes::Strokes{
      .c = {.ctx = ctx,
            .plan = plan,
            .dst = &dst,
            .w = w,
            .h = h,
            .size = size,
            .half = size / 2,
            .srcBase = h > 0 ? src.ScanLine(0) : nullptr,
            .srcStride = src.Stride(),
            .grid = NoMatches(w, h),
            .edge = EdgeMap(src, w, h),
            .planes = SplitPlanes(src, w, h, size / 2)},
      .limit = 0,
      .strokesPerCell = strokesPerCell});
  StrokeCanvas& c = strokes->c;
  ctx.ProcessMessages();

  c.orientations = TurnBrush(ctx, LoadBrush(ctx, pass), size);
  std::int64_t inkSum = 0;
  for (const InkPixel& p : c.orientations[0].ink) inkSum += 255 - p.b;
  const int ink = static_cast<int>(inkSum * (125 - ctx.TB(5)) / 5);
  strokes->limit = ink;

  c.preview = ctx.PreviewMode();
  c.retouch = ctx.Form1.RetouchMode;
  c.dstRows.resize(h);
  for (int y = 0; y < h; ++y) c.dstRows[y] = dst.ScanLine(y);
  return strokes;
}

// The stroke search of a prepared call; true when it was not cancelled. Leaves in `limit` the
// error limit of the restamping.
bool SearchPrepared(PlannedBrushstrokes::Strokes& strokes, int range) {
  const int ink = strokes.limit;
  strokes.limit = ink * 2 / 5;
  return SearchStrokes(strokes.c, ink, range, 33 - strokes.c.ctx.TB(2) / 8);
}

}  // namespace

void PaintBrushstrokes(EffectContext& ctx, const Bitmap& srcIn, Bitmap& dst, int size, int strokesPerCell, int range,
                       int pass, const BrushProgressPlan& plan) {
  Bitmap converted;
  const Bitmap& src = As24Bit(srcIn, converted);
  const std::unique_ptr<PlannedBrushstrokes::Strokes> strokes =
      PrepareStrokes(ctx, src, dst, size, strokesPerCell, pass, plan);
  if (strokes == nullptr || !SearchPrepared(*strokes, range)) return;
  if (!RestampBlocks(strokes->c, strokes->limit, strokesPerCell)) return;
  ctx.ProcessMessages();
}

PlannedBrushstrokes::PlannedBrushstrokes() = default;
PlannedBrushstrokes::PlannedBrushstrokes(std::unique_ptr<Strokes> strokes) : strokes_(std::move(strokes)) {}
PlannedBrushstrokes::~PlannedBrushstrokes() = default;
PlannedBrushstrokes::PlannedBrushstrokes(PlannedBrushstrokes&&) noexcept = default;
PlannedBrushstrokes& PlannedBrushstrokes::operator=(PlannedBrushstrokes&&) noexcept = default;

bool PlannedBrushstrokes::Paint(const std::atomic<bool>& stop) {
  if (strokes_ == nullptr) return true;
  StrokeCanvas& c = strokes_->c;
  // The search's order; only the painting waits until now.
  for (std::size_t i = 0; i < c.planned.size(); ++i) {
    if (i % 4096 == 0 && stop.load(std::memory_order_relaxed)) return false;
    const SearchStamp& st = c.planned[i];
    StampMoved(c, st.x, st.y, st.dx, st.dy, c.Match(st.x, st.y));
  }
  return RestampBlocks(c, strokes_->limit, strokes_->strokesPerCell, &stop);
}

bool PlanBrushstrokes(EffectContext& ctx, const Bitmap& srcIn, Bitmap& dst, int size, int strokesPerCell, int range,
                      int pass, const BrushProgressPlan& plan, PlannedBrushstrokes& planned) {
  planned = PlannedBrushstrokes();
  Bitmap converted;
  const Bitmap& src = As24Bit(srcIn, converted);
  std::unique_ptr<PlannedBrushstrokes::Strokes> strokes =
      PrepareStrokes(ctx, src, dst, size, strokesPerCell, pass, plan);
  if (strokes == nullptr) return false;
  Bitmap* target = strokes->c.dst;
  strokes->c.dst = nullptr;
  if (!SearchPrepared(*strokes, range)) return false;
  ctx.ProcessMessages();
  // What painting needs of the source is in the records now.
  strokes->c.srcBase = nullptr;
  strokes->c.planes = SourcePlanes();
  strokes->c.dst = target;
  planned = PlannedBrushstrokes(std::move(strokes));
  return true;
}

void ExpressivePainting(EffectContext& ctx, Bitmap& src, Bitmap& dst) {
  ctx.Form4.SetEffect(TEffectKind::Painting8);
  if (!ctx.PreviewMode()) ctx.Form1.Running = true;
  EnhanceContrast(ctx, src, ctx.TB(3) / 5);
  dst.canvas().Brush.Color = clWhite;
  const int size = ctx.TB(1) / 4 + 15;
  const int strokes = ctx.TB(5) * size * size / 256;
  // The broad pass fills phases 1 and 2 of the bar and draws the preview's progress line; the
  // detail pass fills phases 3 and 4.
  PaintBrushstrokes(ctx, src, dst, size, strokes, ctx.TB(2) / 4 + 98, 1,
                    {.searchPass = 1, .restampPass = 2, .passes = 4, .showInPreview = true, .previewBar = true});
  if (ctx.CancelRequested()) {
    ReportProgress(ctx, 101, 100, 4, 4);
    return;
  }
  Sharpen(dst);
  // The second pass, with a brush about half as large, adds the details along the edges.
  if (ctx.TB(4) > 0)
    PaintBrushstrokes(ctx, src, dst, size * 100 / 185, strokes, ctx.TB(4) / 3 + 25, 2,
                      {.searchPass = 3, .restampPass = 4, .passes = 4, .showInPreview = true});
  EnhanceContrast(ctx, dst, ctx.TB(3) / 4);
  ReportProgress(ctx, 101, 100, 4, 4);
}

}  // namespace limnara
