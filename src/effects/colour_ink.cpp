/*
 * Turns a picture into flat colour areas with darkened edges, then lays black ink over them.
 * ColourInk hands a softened copy to ColourInkCore, which smooths it repeatedly, feeding each
 * result back as the next input, and then draws edges found in the unflattened picture. ColourInk
 * shifts the brightness of that result and inks it by its own softened source, not by the
 * flattened colours. Paper texture, when switched on, ends both stages, so a full run applies it
 * twice.
 */
#include "effects/colour_ink.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/neighbourhood_filters.h"
#include "effects/tone.h"
#include "gfx/numeric.h"
#include "gfx/random.h"

namespace limnara {

namespace {

// Both bitmaps must already hold three bytes a pixel, and `to` must be at least as large as
// `from`. Copying row by row leaves any row padding out of it.
void CopyPixels(const Bitmap& from, Bitmap& to) {
  for (int y = 0; y < from.Height(); ++y)
    std::memcpy(to.ScanLine(y), from.ScanLine(y), static_cast<std::size_t>(from.Width()) * 3);
}

void PaperPass(EffectContext& ctx, Bitmap& bmp) {
  if (ctx.Form4.CheckBox3()) ApplyPaperTexture(bmp, ctx.Form1.Image4(), TextureStrength(ctx.Form4.ComboBox2()));
}

// One flattening step: each pixel inside the two-pixel border becomes the mean of the 14
// pixels around it (five columns of three rows, the centre left out) unless it differs from
// that mean by more than `limit` in some channel, where it keeps its detailed colour.
void Flatten(const Bitmap& src, const Bitmap& keep, Bitmap& dst, int limit) {
  const int w = src.Width(), h = src.Height();
  if (w < 5 || h < 4) return;
  // Sums of five columns centred on each x, one row per table; the window of the last inner
  // column would reach one column past the edge, which is read as the edge column again.
  std::array<std::vector<int>, 3> sums;
  for (auto& s : sums) s.assign(static_cast<std::size_t>(w) * 3, 0);
  auto rowSums = [&](int y, std::vector<int>& out) {
    const std::uint8_t* row = src.ScanLine(y);
    for (int x = 2; x <= w - 2; ++x) {
      for (int ch = 0; ch < 3; ++ch) {
        const int right = x + 2 <= w - 1 ? row[3 * (x + 2) + ch] : row[3 * (w - 1) + ch];
        out[3 * x + ch] = row[3 * (x - 2) + ch] + row[3 * (x - 1) + ch] + row[3 * x + ch] + row[3 * (x + 1) + ch] + right;
      }
    }
  };
  // The tables rotate by row number modulo 3, so rows 1 and 2 must be in place before the loop. At
  // y = 2 row 3 goes into table 2; at y = 3 row 4 overwrites table 0, whose row 1 is no longer
  // needed.
  rowSums(1, sums[0]);
  rowSums(2, sums[1]);
  for (int y = 2; y <= h - 2; ++y) {
    std::vector<int>& above = sums[(y - 2) % 3];
    std::vector<int>& here = sums[(y - 1) % 3];
    std::vector<int>& below = sums[y % 3];
    rowSums(y + 1, below);
    const std::uint8_t* c = src.ScanLine(y);
    const std::uint8_t* k = keep.ScanLine(y);
    std::uint8_t* d = dst.ScanLine(y);
    for (int x = 2; x <= w - 2; ++x) {
      const int i = 3 * x;
      int mean[3];
      int e = 0;
      for (int ch = 0; ch < 3; ++ch) {
        mean[ch] = (above[i + ch] + here[i + ch] + below[i + ch] - c[i + ch]) / 14;
        e = std::max(e, std::abs(mean[ch] - c[i + ch]));
      }
      // With a limit of 10, a centre of 120 among neighbours of 100 is 20 off and takes the colour
      // from `keep`, which brings back detail that earlier passes had smoothed; a centre of 105
      // becomes 100.
      if (e > limit) {
        d[i] = k[i];
        d[i + 1] = k[i + 1];
        d[i + 2] = k[i + 2];
      } else {
        d[i] = static_cast<std::uint8_t>(mean[0]);
        d[i + 1] = static_cast<std::uint8_t>(mean[1]);
        d[i + 2] = static_cast<std::uint8_t>(mean[2]);
      }
    }
  }
}

}  // namespace

InkKernelRows::InkKernelRows(const Bitmap& src)
    : src_(src), column_(static_cast<std::size_t>(std::max(src.Width(), 0)), 0),
      response_(static_cast<std::size_t>(std::max(src.Width(), 0)), 0) {}

// The response is 31 times the centre, less the window's sum, less 4 times the lower pixel;
// the window's sum slides along five-row column sums.
const std::vector<int>& InkKernelRows::Row(int y) {
  // Needs y in 2..h-3 and a width of at least 5. The result is one buffer that the next call
  // overwrites; its two outer entries at each end stay 0.
  const int w = src_.Width();
  for (int x = 0; x < w; ++x) {
    int s = 0;
    for (int r = y - 2; r <= y + 2; ++r) {
      const std::uint8_t* p = src_.ScanLine(r) + 3 * x;
      s += p[0] + p[1] + p[2];
    }
    column_[x] = s;
  }
  const std::uint8_t* centre = src_.ScanLine(y);
  const std::uint8_t* lower = src_.ScanLine(y + 2);
  int window = column_[0] + column_[1] + column_[2] + column_[3] + column_[4];
  for (int x = 2; x <= w - 3; ++x) {
    if (x > 2) window += column_[x + 2] - column_[x - 3];
    const int i = 3 * x;
    const int c = centre[i] + centre[i + 1] + centre[i + 2];
    const int b = lower[i] + lower[i + 1] + lower[i + 2];
    // The window already counts the centre and the lower pixel once, so their net weights are 30
    // and -5. Flat grey 100 gives 9300 - 1200 - 7500 = 600; a centre of 90 among 100s gives 8370 -
    // 1200 - 7470 = -300.
    response_[x] = 31 * c - 4 * b - window;
  }
  return response_;
}

namespace {

void InkAndLighten(const Bitmap& src, Bitmap& dst, int inkBelow) {
  const int w = src.Width(), h = src.Height();
  if (w < 5 || h < 5) return;
  InkKernelRows kernel(src);
  for (int y = 2; y <= h - 3; ++y) {
    const std::vector<int>& response = kernel.Row(y);
    std::uint8_t* d = dst.ScanLine(y);
    for (int x = 2; x <= w - 3; ++x) {
      const int i = 3 * x;
      const int f = response[x] / 3;
      std::uint8_t* p = d + i;
      // Flat areas score twice their grey, so a high threshold inks plain dark areas too: 63
      // blackens flat grey 31, which scores 62.
      if (f < inkBelow) {
        p[0] = p[1] = p[2] = 0;
        continue;
      }
      int hue, lum, sat;
      ColorRGBToHLS(RGB(p[2], p[1], p[0]), hue, lum, sat);
      lum = std::min(lum - sat / 10 + 25, 255);
      lum = std::max(lum, 10);
      const TColor rgb = ColorHLSToRGB(hue, lum, sat);
      p[0] = static_cast<std::uint8_t>(GetBValue(rgb));
      p[1] = static_cast<std::uint8_t>(GetGValue(rgb));
      p[2] = static_cast<std::uint8_t>(GetRValue(rgb));
    }
  }
}

}  // namespace

void ColourInkCore(EffectContext& ctx, Bitmap& src, Bitmap& dst) {
  RandSeed = 1969;
  Soften(src);
  const Bitmap keep(src);
  const int w = src.Width(), h = src.Height();
  dst.SetSize(w, h);
  dst.canvas().Pen.Color = clWhite;
  dst.canvas().Brush.Color = clWhite;
  // Flatten leaves the border of dst alone, so this copy supplies it.
  dst.Assign(src);

  Soften(src);
  AdjustSaturation(ctx, src, 15);
  AdjustSaturation(ctx, src, 15);
  EnhanceContrast(ctx, src, 100);
  AdjustBrightness(src, 25);

  const int iterations = ctx.TB(5);
  const int limit = ctx.TB(1) / 2;
  // The bound is inclusive: a setting of 0 still runs one pass.
  for (int i = 0; i <= iterations; ++i) {
    if (!ctx.PreviewMode()) {
      ReportProgress(ctx, i, iterations, 1, 1);
      ctx.ProcessMessages();
    }
    if (ctx.CancelRequested()) return;
    Flatten(src, keep, dst, limit);
    CopyPixels(dst, src);
  }

  // Edges are measured on the detailed picture, since flattening has evened out many of them.
  CopyPixels(keep, src);
  Soften(src);
  const int edgeIntensity = ctx.TB(2), shiftBy = ctx.TB(3) - 127;
  for (int y = 1; y <= h - 1; ++y) {
    const std::uint8_t* row = src.ScanLine(y);
    const std::uint8_t* above = src.ScanLine(y - 1);
    std::uint8_t* d = dst.ScanLine(y);
    for (int x = 1; x <= w - 1; ++x) {
      const int i = 3 * x;
      const int toLeft = std::abs(row[i - 3] - row[i]) + std::abs(row[i - 2] - row[i + 1]) + std::abs(row[i - 1] - row[i + 2]);
      const int toAbove =
          std::abs(row[i] - above[i]) + std::abs(row[i + 1] - above[i + 1]) + std::abs(row[i + 2] - above[i + 2]);
      // An intensity of 200 sets the threshold at 55: a summed channel difference of 55 or more to
      // the left or above makes an edge.
      if (toLeft < 255 - edgeIntensity && toAbove < 255 - edgeIntensity) {
        for (int ch = 0; ch < 3; ++ch) d[i + ch] = static_cast<std::uint8_t>(ClampByte(d[i + ch] + shiftBy));
      } else {
        for (int ch = 0; ch < 3; ++ch) d[i + ch] = static_cast<std::uint8_t>(row[i + ch] * 98 / 100);
      }
    }
  }
  Soften(dst);
  PaperPass(ctx, dst);
}

void ColourInk(EffectContext& ctx, Bitmap& src, Bitmap& dst) {
  RandSeed = 1969;
  if (src.Format() != PixelFormat::pf24bit) src.SetPixelFormat(PixelFormat::pf24bit);
  Soften(src);
  // The core overwrites its source, while the ink pass below still needs the softened picture.
  Bitmap tmp(src);
  dst.Assign(src);
  ColourInkCore(ctx, tmp, dst);
  AdjustBrightness(dst, ctx.TB(3) - 127);
  InkAndLighten(src, dst, ctx.TB(2) - 64);
  PaperPass(ctx, dst);
}

}  // namespace limnara
