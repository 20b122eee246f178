#include "effects/pen_ink_threshold.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "effects/colour_ink.h"
#include "effects/effect_runtime.h"
#include "effects/neighbourhood_filters.h"

namespace limnara {

namespace {

// The weights of the clean-up's 7 x 7 pyramid, 7 - |dx| - |dy|, split as halves of
// (7 - 2|dx|) + (7 - 2|dy|): twice the weighted sum is a row filter of column sums plus a
// column filter of row sums, which costs 14 products a pixel instead of 49.
constexpr int kTent[7] = {1, 3, 5, 7, 5, 3, 1};

void CopyRedIntoGreenAndBlue(Bitmap& bmp) {
  const int w = bmp.Width();
  for (int y = 0; y < bmp.Height(); ++y) {
    std::uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) p[0] = p[1] = p[2];
  }
}

}  // namespace

void PenInkThreshold(EffectContext& ctx, Bitmap& bmp) {
  if (bmp.Format() != PixelFormat::pf24bit) bmp.SetPixelFormat(PixelFormat::pf24bit);
  const int w = bmp.Width(), h = bmp.Height();
  if (w <= 0 || h <= 0) return;
  if (!ctx.PreviewMode()) ReportProgress(ctx, 0, h - 1, 1, 2);

  Bitmap soft(bmp);
  Soften(soft);

  // The picture at (9, 9) of a white pad; the bands to its left and above repeat its own
  // first columns and rows, so that the local mean near the top and left edges sees picture,
  // while the bands to the right and below stay white paper.
  const int pw = w + 18, ph = h + 18;
  Bitmap pad(pw, ph);
  pad.canvas().Draw(0, 0, bmp);
  pad.canvas().Draw(9, 0, bmp);
  pad.canvas().Draw(0, 9, bmp);
  pad.canvas().Draw(9, 9, bmp);
  Soften(pad);

  const int lift = 192 - ctx.TB(2);
  const std::int64_t avg[3] = {ctx.Form1.AverageBlue, ctx.Form1.AverageGreen, ctx.Form1.AverageRed};

  // Sums of nine pad rows per column and channel, moved down one row at a time.
  std::vector<int> columns(static_cast<std::size_t>(pw) * 3, 0);
  for (int r = 5; r <= 13; ++r) {
    const std::uint8_t* p = pad.ScanLine(r);
    for (int i = 0; i < pw * 3; ++i) columns[i] += p[i];
  }
  for (int y = 0; y < h; ++y) {
    if (y > 0) {
      const std::uint8_t* in = pad.ScanLine(y + 13);
      const std::uint8_t* out = pad.ScanLine(y + 4);
      for (int i = 0; i < pw * 3; ++i) columns[i] += in[i] - out[i];
    }
    const std::uint8_t* centreRow = pad.ScanLine(y + 9);
    std::uint8_t* d = bmp.ScanLine(y);
    int window[3] = {0, 0, 0};
    for (int cx = 5; cx <= 13; ++cx)
      for (int c = 0; c < 3; ++c) window[c] += columns[cx * 3 + c];
    for (int x = 0; x < w; ++x) {
      if (x > 0)
        for (int c = 0; c < 3; ++c) window[c] += columns[(x + 13) * 3 + c] - columns[(x + 4) * 3 + c];
      const std::uint8_t* centre = centreRow + (x + 9) * 3;
      std::int64_t threshold = 0;
      for (int c = 0; c < 3; ++c) threshold += (avg[c] + (window[c] - centre[c]) / 20 + lift) / 6;
      const int level = centre[0] + centre[1] + centre[2];
      const std::uint8_t v = level > threshold ? 255 : 0;
      d[x * 3] = d[x * 3 + 1] = d[x * 3 + 2] = v;
    }
    const int r = y + 5;
    if (r % 50 == 0 && ctx.Form1.Running) ctx.ProcessMessages();
    if (r % 25 == 0 && !ctx.PreviewMode()) ReportProgress(ctx, r, h - 1, 1, 2);
    if (ctx.CancelRequested()) return;
  }

  if (w < 5 || h < 5) return;
  const int inkBelow = 5 * ctx.TB(1) - 75;
  InkKernelRows kernel(soft);
  for (int y = 2; y <= h - 3; ++y) {
    const std::vector<int>& response = kernel.Row(y);
    std::uint8_t* d = bmp.ScanLine(y);
    for (int x = 2; x <= w - 3; ++x)
      if (response[x] < inkBelow) d[x * 3] = d[x * 3 + 1] = d[x * 3 + 2] = 0;
  }
}

void PenInkCleanup(EffectContext& ctx, Bitmap& bmp) {
  const int strength = ctx.TB(5);
  if (strength == 0 || ctx.CancelRequested()) {
    ReportProgress(ctx, 101, 100, 2, 2);
    return;
  }
  if (bmp.Format() != PixelFormat::pf24bit) bmp.SetPixelFormat(PixelFormat::pf24bit);
  const int w = bmp.Width(), h = bmp.Height();
  if (w <= 0 || h <= 0) {
    ReportProgress(ctx, 101, 100, 2, 2);
    return;
  }
  if (!ctx.PreviewMode()) ReportProgress(ctx, 0, 10 * h, 2, 2);
  // Twice the limits, to compare with twice the weighted sum.
  const int hi2 = 2 * 175 * strength;
  const int lo2 = 2 * 175 * (255 - strength);

  // The red channel with a three-pixel margin of white paper, as it was at a sweep's start.
  const int pw = w + 6, ph = h + 6;
  std::vector<std::uint8_t> pad(static_cast<std::size_t>(pw) * ph, 255);
  auto padRow = [&](int r) { return pad.data() + static_cast<std::size_t>(r) * pw; };
  std::vector<int> columnSums(pw);            // seven pad rows, for the current row
  std::vector<int> rowSums(static_cast<std::size_t>(7) * w);  // seven pad columns, ring of rows
  auto rowSumsOf = [&](int r) { return rowSums.data() + static_cast<std::size_t>(r % 7) * w; };
  auto fillRowSums = [&](int r) {
    const std::uint8_t* p = padRow(r);
    int* out = rowSumsOf(r);
    int s = p[0] + p[1] + p[2] + p[3] + p[4] + p[5] + p[6];
    out[0] = s;
    for (int x = 1; x < w; ++x) {
      s += p[x + 6] - p[x - 1];
      out[x] = s;
    }
  };

  for (int sweep = 0; sweep <= 10; ++sweep) {
    int changes = 0;
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* p = bmp.ScanLine(y);
      std::uint8_t* q = padRow(y + 3) + 3;
      for (int x = 0; x < w; ++x) q[x] = p[x * 3 + 2];
    }
    std::fill(columnSums.begin(), columnSums.end(), 0);
    for (int r = 0; r < 7; ++r) {
      const std::uint8_t* p = padRow(r);
      for (int x = 0; x < pw; ++x) columnSums[x] += p[x];
      if (r < 6) fillRowSums(r);
    }
    for (int y = 0; y < h; ++y) {
      if (y > 0) {
        const std::uint8_t* in = padRow(y + 6);
        const std::uint8_t* out = padRow(y - 1);
        for (int x = 0; x < pw; ++x) columnSums[x] += in[x] - out[x];
      }
      fillRowSums(y + 6);
      const int* rows[7];
      for (int k = 0; k < 7; ++k) rows[k] = rowSumsOf(y + k);
      std::uint8_t* d = bmp.ScanLine(y);
      for (int x = 0; x < w; ++x) {
        const int* cs = columnSums.data() + x;
        int twice = 0;
        for (int k = 0; k < 7; ++k) twice += kTent[k] * (cs[k] + rows[k][x]);
        std::uint8_t& red = d[x * 3 + 2];
        if (twice <= hi2 && red == 255) {
          red = 0;
          ++changes;
        } else if (twice >= lo2 && red == 0) {
          red = 255;
          ++changes;
        }
      }
      if (y % 50 == 0 && ctx.Form1.Running) {
        ReportProgress(ctx, h * sweep + y, 10 * h, 2, 2);
        ctx.ProcessMessages();
      }
      if (ctx.CancelRequested()) {
        CopyRedIntoGreenAndBlue(bmp);
        ReportProgress(ctx, 101, 100, 2, 2);
        return;
      }
    }
    if (changes < 20) break;
  }
  CopyRedIntoGreenAndBlue(bmp);
  ReportProgress(ctx, 101, 100, 2, 2);
}

}  // namespace limnara
