#include "painting/sprite_brush.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/geometry.h"
#include "effects/neighbourhood_filters.h"
#include "effects/tone.h"
#include "gfx/numeric.h"
#include "gfx/random.h"

namespace limnara {

namespace {

// Marks a pixel without a recorded stroke.
constexpr int kNoStroke = 99'999'999;
// Brush pixels at or above this red level lie outside the mark.
constexpr int kOutsideMark = 245;
constexpr int kOrientations = 10;

struct TMatch {
  std::int32_t Error = kNoStroke;
  std::uint8_t Orientation = 0;
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
};

// One pixel of a brush mark: its place in the orientation square, its red level and its
// byte offset in the source from the pixel the square is centred on.
struct InkPixel {
  int bx;
  int by;
  int b;
  std::ptrdiff_t offset;
};

struct Orientation {
  std::vector<InkPixel> ink;  // row by row
};

Orientation CollectInk(const Bitmap& bmp, int half, int srcStride) {
  Orientation o;
  for (int by = 0; by < bmp.Height(); ++by) {
    const std::uint8_t* row = bmp.ScanLine(by);
    for (int bx = 0; bx < bmp.Width(); ++bx) {
      const int b = row[bx * 3 + 2];
      if (b < kOutsideMark)
        o.ink.push_back({bx, by, b, static_cast<std::ptrdiff_t>(by - half) * srcStride + (bx - half) * 3});
    }
  }
  return o;
}

// The local edge strength: how far each pixel lies from the mean of its eight neighbours.
std::vector<std::uint8_t> EdgeMap(const Bitmap& src, int w, int h) {
  std::vector<std::uint8_t> edge(static_cast<std::size_t>(w) * h, 0);
  for (int y = 1; y <= h - 2; ++y) {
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
  return edge;
}

inline int Blend(int channel, int b, int colour) { return (channel * b + colour * (255 - b)) >> 8; }

}  // namespace

void PaintBrushstrokes(EffectContext& ctx, const Bitmap& srcIn, Bitmap& dst, int size, int strokesPerCell, int range,
                       int pass) {
  if (ctx.CancelRequested()) return;
  // Sizes below 2 would leave no block and no half, and above 256 the ink measure would pass
  // 32 bits; every caller passes 8 to 78.
  size = std::clamp(size, 2, 256);
  if (size % 2 != 0) ++size;
  const int half = size / 2;

  StartPreviewProgress(ctx);
  RandSeed = 1969;

  Bitmap converted;
  const Bitmap& src = As24Bit(srcIn, converted);
  if (dst.Format() != PixelFormat::pf24bit) dst.SetPixelFormat(PixelFormat::pf24bit);
  // Both pictures have one size in every caller; a mismatch paints only what they share.
  const int w = std::min(src.Width(), dst.Width());
  const int h = std::min(src.Height(), dst.Height());

  std::vector<TMatch> grid(static_cast<std::size_t>(std::max(w, 0)) * std::max(h, 0));
  const std::vector<std::uint8_t> edge = EdgeMap(src, std::max(w, 0), std::max(h, 0));
  ctx.ProcessMessages();

  Bitmap& brush = ctx.Form1.BrushImage();
  if (ctx.Form4.CheckBox5()) {
    brush.Assign(ctx.Picture(RepositoryPicture::CustomBrush));
  } else {
    brush.SetPixelFormat(PixelFormat::pf24bit);
    brush.SetSize(250, 250);
    CopyImageListCell(ctx.Picture(RepositoryPicture::Form1ImageList2), brush, 250, 250, 1, pass == 1 ? 2 : 7);
  }

  std::array<Orientation, kOrientations> orientations;
  {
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
      orientations[k] = CollectInk(turned, half, src.Stride());
    }
  }

  std::int64_t inkSum = 0;
  for (const InkPixel& p : orientations[0].ink) inkSum += 255 - p.b;
  const int ink = static_cast<int>(inkSum * (125 - ctx.TB(5)) / 5);

  const bool preview = ctx.PreviewMode();
  const bool retouch = ctx.Form1.RetouchMode;
  const int effect = ctx.Form4.EffectIndex;
  const int cooldownLength = 33 - ctx.TB(2) / 8;

  std::vector<std::uint8_t*> dstRows(std::max(h, 0));
  for (int y = 0; y < h; ++y) dstRows[y] = dst.ScanLine(y);
  const std::uint8_t* srcBase = h > 0 ? src.ScanLine(0) : nullptr;
  const std::ptrdiff_t srcStride = src.Stride();

  // Phase 1: try strokes across the whole picture, keep the best per pixel and stamp it.
  int cooldown = 0;
  for (int y = 0; y < h; ++y) {
    if (!preview && y % 10 == 0 && effect == 20) ReportProgress(ctx, y, h, 2 * pass - 1, 4);
    const bool innerRow = y - half >= 0 && y + half - 1 <= h - 2;
    for (int x = 0; x < w; ++x) {
      const int threshold = ink + Random(ink / 8);
      const int e = edge[static_cast<std::size_t>(y) * w + x];
      if (e >= 5) cooldown = 0;
      if (cooldown > 0) --cooldown;
      const int r = Random(range);
      if (r < 97 - e || cooldown != 0) continue;
      if (ctx.CancelRequested()) return;

      TMatch& match = grid[static_cast<std::size_t>(y) * w + x];
      const std::uint8_t* centre = srcBase + y * srcStride + x * 3;
      // Inside, every mark pixel lies in the sampled area and no bound needs testing.
      const bool inner = innerRow && x - half >= 0 && x + half - 1 <= w - 2;
      for (int j = 0; j < kOrientations; ++j) {
        const std::vector<InkPixel>& inkPixels = orientations[j].ink;
        int sumR = 0, sumG = 0, sumB = 0, count = 0;
        if (inner) {
          for (const InkPixel& p : inkPixels) {
            const std::uint8_t* s = centre + p.offset;
            sumB += s[0];
            sumG += s[1];
            sumR += s[2];
          }
          count = static_cast<int>(inkPixels.size());
        } else {
          for (const InkPixel& p : inkPixels) {
            const int sx = x + p.bx - half, sy = y + p.by - half;
            if (sx < 0 || sx > w - 2 || sy < 0 || sy > h - 2) continue;
            const std::uint8_t* s = centre + p.offset;
            sumB += s[0];
            sumG += s[1];
            sumR += s[2];
            ++count;
          }
        }
        int mR = 0, mG = 0, mB = 0;
        if (count > 0) {
          mR = sumR / count;
          mG = sumG / count;
          mB = sumB / count;
        }
        int error = 0;
        for (const InkPixel& p : inkPixels) {
          if (!inner) {
            const int sx = x + p.bx - half, sy = y + p.by - half;
            if (sx < 0 || sx > w - 1 || sy < 0 || sy > h - 1) continue;
          }
          const std::uint8_t* s = centre + p.offset;
          error += ((std::abs(s[2] - mR) + std::abs(s[1] - mG) + std::abs(s[0] - mB)) * (255 - p.b)) >> 5;
        }
        if (error < match.Error) {
          match.Orientation = static_cast<std::uint8_t>(j);
          match.Error = error;
          match.Red = static_cast<std::uint8_t>(mR);
          match.Green = static_cast<std::uint8_t>(mG);
          match.Blue = static_cast<std::uint8_t>(mB);
        }
      }
      if (match.Error > threshold) continue;
      if (match.Error <= threshold / 8) cooldown = cooldownLength;

      const int clamped = std::min(e, 12);
      const int g = 14 - clamped;
      const int dx = Random(g) - g / 2;
      const int dy = Random(g) - g / 2;
      const int ax = std::abs(dx), ay = std::abs(dy);
      const int cR = match.Red, cG = match.Green, cB = match.Blue;
      for (const InkPixel& p : orientations[match.Orientation].ink) {
        // The stroke moves by (dx, dy) and is cut to the square shrunk by |dx| and |dy|.
        const int ox = p.bx + dx, oy = p.by + dy;
        if (ox < ax || ox > size - 1 - ax || oy < ay || oy > size - 1 - ay) continue;
        const int sx = x - half + ox, sy = y - half + oy;
        if (sx < 0 || sx >= w || sy < 0 || sy >= h) continue;
        std::uint8_t* d = dstRows[sy] + sx * 3;
        d[0] = static_cast<std::uint8_t>(Blend(d[0], p.b, cB));
        d[1] = static_cast<std::uint8_t>(Blend(d[1], p.b, cG));
        d[2] = static_cast<std::uint8_t>(Blend(d[2], p.b, cR));
      }
    }
    if (y % 15 == 0) {
      if (y % 45 == 0) ctx.Form1.RefreshImage2();
      ctx.ProcessMessages();
    }
    if (preview && y % 10 == 0 && effect == 20) {
      ShowInPreview(ctx, dst);
      ctx.ProcessMessages();
      if (pass == 1) DrawPreviewProgress(ctx, y * 150 / h);
      if (!retouch) ctx.Form4.RefreshImage2();
    }
  }

  // Phase 2: in each block of brush size, stamp again the best strokes phase 1 recorded,
  // worst accepted first and best last. Repeatedly taking the block's lowest error, the
  // earlier pixel of the column-by-column scan winning ties, is the same as sorting the
  // recorded pixels by (error, scan position); blocks never overlap and no block holds
  // pixel (0, 0), so the used-marks of the picking cannot reach another block.
  const int limit = ink * 2 / 5;
  std::vector<std::pair<int, int>> candidates;
  for (int gy = h / size - 1; gy >= 1; --gy) {
    for (int gx = w / size - 1; gx >= 1; --gx) {
      const int x0 = gx * size - half, y0 = gy * size - half;
      candidates.clear();
      for (int c = 0; c < size; ++c) {
        const TMatch* column = &grid[static_cast<std::size_t>(y0) * w + x0 + c];
        for (int r = 0; r < size; ++r) {
          const int error = column[static_cast<std::size_t>(r) * w].Error;
          if (error < kNoStroke && error <= limit) candidates.emplace_back(error, c * size + r);
        }
      }
      const std::size_t picks = std::min(candidates.size(), static_cast<std::size_t>(std::max(strokesPerCell, 0)) + 1);
      std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(picks), candidates.end());
      for (std::size_t n = picks; n-- > 0;) {
        const int rank = static_cast<int>(n);  // 0 is the best pick
        const int px = x0 + candidates[n].second / size, py = y0 + candidates[n].second % size;
        const TMatch& match = grid[static_cast<std::size_t>(py) * w + px];
        const int cR = match.Red, cG = match.Green, cB = match.Blue;
        const bool edgeBlend = rank <= 2 && edge[static_cast<std::size_t>(py) * w + px] >= 10;
        const int left = px - half, top = py - half;
        if (!edgeBlend) {
          for (const InkPixel& p : orientations[match.Orientation].ink) {
            std::uint8_t* d = dstRows[top + p.by] + (left + p.bx) * 3;
            d[0] = static_cast<std::uint8_t>(Blend(d[0], p.b, cB));
            d[1] = static_cast<std::uint8_t>(Blend(d[1], p.b, cG));
            d[2] = static_cast<std::uint8_t>(Blend(d[2], p.b, cR));
          }
        } else {
          // The three best strokes on an edge mix half-and-half with a slightly shifted
          // colour as well, which keeps the edge crisp.
          const int shifted[3] = {ClampByte(cB + rank - 1), ClampByte(cG + rank - 1), ClampByte(cR + rank - 1)};
          const int colour[3] = {cB, cG, cR};
          for (const InkPixel& p : orientations[match.Orientation].ink) {
            if (p.b >= 240) continue;
            std::uint8_t* d = dstRows[top + p.by] + (left + p.bx) * 3;
            for (int c = 0; c < 3; ++c) {
              const int mix = (d[c] * 50 + shifted[c] * 50) / 100;
              const int plain = Blend(d[c], p.b, colour[c]);
              d[c] = static_cast<std::uint8_t>((mix + plain) / 2);
            }
          }
        }
      }
      if (preview && effect == 20) {
        ShowInPreview(ctx, dst);
        if (pass == 1) DrawPreviewProgress(ctx, 150 + (h - gy * size) * 50 / h);
        if (!retouch) ctx.Form4.RefreshImage2();
      }
      if (gx == 1) ctx.ProcessMessages();
      if (ctx.CancelRequested()) {
        ReportProgress(ctx, 101, 100, 1, 1);
        return;
      }
      if (!preview) {
        if (effect == 20) ReportProgress(ctx, h - gy * size, h, 2 * pass, 4);
        else if (effect == 4) ReportProgress(ctx, h - gy * size, h, 3, 4);
      }
    }
  }
  ctx.ProcessMessages();
}

void ExpressivePainting(EffectContext& ctx, Bitmap& src, Bitmap& dst) {
  ctx.Form4.EffectIndex = 20;
  if (!ctx.PreviewMode()) ctx.Form1.Running = true;
  EnhanceContrast(ctx, src, ctx.TB(3) / 5);
  dst.canvas().Brush.Color = clWhite;
  const int size = ctx.TB(1) / 4 + 15;
  const int strokes = ctx.TB(5) * size * size / 256;
  PaintBrushstrokes(ctx, src, dst, size, strokes, ctx.TB(2) / 4 + 98, 1);
  if (ctx.CancelRequested()) {
    ReportProgress(ctx, 101, 100, 4, 4);
    return;
  }
  Sharpen(dst);
  // The second pass, with a brush about half as large, adds the details along the edges.
  if (ctx.TB(4) > 0) PaintBrushstrokes(ctx, src, dst, size * 100 / 185, strokes, ctx.TB(4) / 3 + 25, 2);
  EnhanceContrast(ctx, dst, ctx.TB(3) / 4);
  ReportProgress(ctx, 101, 100, 4, 4);
}

}  // namespace limnara
