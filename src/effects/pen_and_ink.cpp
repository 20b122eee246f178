/*
 * Draws a picture in cross-hatching: the brightness of a pixel picks a tile, and the tile's pixel
 * at the same place goes into Dst, while differences from the pixels above and to the left mark
 * the edges. The full drawing blends two tiles and can tint the result; the preview copies a
 * single tile and draws edges in grey. Both prepare Src in place, clear Dst to paper, work row by
 * row, then soften and lay the paper texture last. A cancel returns from the row loop, leaving the
 * rows below bare and skipping those last steps.
 */
#include "effects/pen_and_ink.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "effects/effect_runtime.h"
#include "effects/neighbourhood_filters.h"
#include "effects/sobel_sketches.h"
#include "effects/tone.h"
#include "gfx/colour.h"
#include "gfx/numeric.h"
#include "gfx/random.h"

namespace limnara {

namespace {

constexpr int kTileWidth = 100;
constexpr int kTileHeight = 200;

// The nine hatch tiles of the sheet, darkest (0) to lightest (8), in reading order.
class HatchTiles {
 public:
  explicit HatchTiles(EffectContext& ctx) {
    const Bitmap& sheet = ctx.Picture(RepositoryPicture::Form1ImageList1);
    for (int k = 0; k < 9; ++k) {
      tiles_[k] = Bitmap(kTileWidth, kTileHeight);
      // Cell k sits in column k % 3 and row k / 3, so tile 5 is the third one of the second row.
      CopyImageListCell(sheet, tiles_[k], kTileWidth, kTileHeight, k % 3, k / 3);
    }
  }
  // The row every tile shows at picture row y.
  void SelectRow(int y, std::array<const std::uint8_t*, 9>& rows) const {
    // All nine pointers use the same tile row, which keeps the hatching aligned when two tiles are
    // blended; picture row 450 shows tile row 50. They point into tiles_, so this object must
    // outlive their use.
    for (int k = 0; k < 9; ++k) rows[k] = tiles_[k].ScanLine(y % kTileHeight);
  }

 private:
  std::array<Bitmap, 9> tiles_;
};

inline int PixelDistance(const std::uint8_t* a, const std::uint8_t* b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// The paper pass of both drawings: the whole tile repeats, with strengths of their own.
void PaperPass(EffectContext& ctx, Bitmap& dst, const std::array<int, 3>& strengths) {
  Bitmap& paper = ctx.Form1.Image4();
  // This converts the form's own bitmap, even when the paper is switched off.
  if (paper.Format() != PixelFormat::pf24bit) paper.SetPixelFormat(PixelFormat::pf24bit);
  if (!ctx.Form4.CheckBox3()) return;
  const int item = ctx.Form4.ComboBox2();
  const int strength = item >= 0 && item <= 2 ? strengths[item] : 0;
  ApplyPaperTexture(dst, paper, strength, PaperTiling::WholeTile);
}

// Tints the hatching with the source's hue and a reduced saturation, keeping the drawing's
// luminance (lifted a little where the source is saturated).
void TintWithSource(const Bitmap& src, Bitmap& dst, int tint) {
  const int w = src.Width(), h = src.Height();
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* s = src.ScanLine(y);
    std::uint8_t* d = dst.ScanLine(y);
    for (int x = 0; x < w; ++x, s += 3, d += 3) {
      int h1, l1, s1;
      ColorRGBToHLS(RGB(s[2], s[1], s[0]), h1, l1, s1);
      s1 = std::min(s1 * 9 / 10, 240);
      // Dark source pixels lose still more saturation, in proportion to their luminance: 100
      // becomes 90 above, and at luminance 15 it ends as 45.
      if (l1 < 30) s1 = s1 * l1 / 30;
      int h2, l2, s2;
      ColorRGBToHLS(RGB(d[2], d[1], d[0]), h2, l2, s2);
      l2 = std::min(l2 + s1 / 10, 240);
      const TColor k = ColorHLSToRGB(h1, l2, s1);
      const int kc[3] = {GetBValue(k), GetGValue(k), GetRValue(k)};
      // The tint is a share of 255: 0 would keep the drawing and 255 would replace it with the
      // tinted colour.
      for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(((255 - tint) * d[c] + tint * kc[c]) / 255);
    }
  }
}

}  // namespace

void PenAndInkSketch(EffectContext& ctx, Bitmap& src, Bitmap& dst) {
  RandSeed = 1969;
  if (src.Format() != PixelFormat::pf24bit) src.SetPixelFormat(PixelFormat::pf24bit);
  ReportProgress(ctx, 0, 1, 1, 3);
  const int localContrast = ctx.TB(5);
  // This has to come before the tones are read; TintWithSource later takes its colours from the
  // same changed Src.
  if (localContrast > 0) LocalContrastBlocks(ctx, src, localContrast);
  ReportProgress(ctx, 0, 1, 2, 3);

  const int w = src.Width(), h = src.Height();
  MakeWhitePaper(dst, w, h);
  const HatchTiles tiles(ctx);
  const int threshold = ctx.TB(1), edgeIntensity = ctx.TB(2), brightness = ctx.TB(3), tint = ctx.TB(4);
  // Tone level to tile; tile 7 serves two levels, and the level above 9 is the white paper.
  constexpr std::array<int, 11> kTileOfLevel = {0, 1, 2, 3, 4, 5, 6, 7, 7, 8, -1};
  static const std::uint8_t kWhite[3] = {255, 255, 255};
  std::array<const std::uint8_t*, 9> tileRows{};

  for (int y = 0; y < h; ++y) {
    ReportProgress(ctx, y - 1, h - 2, 3, 3);
    if (!ctx.Form4.Visible()) ctx.ProcessMessages();
    if (ctx.CancelRequested()) return;
    const std::uint8_t* row = src.ScanLine(y);
    // Row 0 is compared with itself, so only its left neighbours can make an edge there.
    const std::uint8_t* up = src.ScanLine(y > 0 ? y - 1 : 0);
    std::uint8_t* out = dst.ScanLine(y);
    tiles.SelectRow(y, tileRows);
    for (int x = 0, tx = 0; x < w; ++x, tx = tx + 1 == kTileWidth ? 0 : tx + 1) {
      const std::uint8_t* c = row + 3 * x;
      int d = x == 0 ? 0 : (PixelDistance(up + 3 * x, c) + PixelDistance(row + 3 * (x - 1), c)) / 2;
      if (d < threshold) d = 0;
      // A brightness of 128 is neutral. With mean 150, d = 40 and intensity 64 the edge takes off
      // 20, giving tone 130.
      const int o = ClampByte((c[2] + c[1] + c[0]) / 3 - (d * edgeIntensity) / 128 + brightness - 128);
      // Tone 100 gives level 3 and f = 22, so the pixel is 4/26 of tile 3 and 22/26 of tile 4. The
      // highest tone, 255, gives level 9, so level + 1 still lies inside the table.
      const int level = o / 26, f = o - 26 * level;
      const std::uint8_t* base = tileRows[kTileOfLevel[level]] + 3 * tx;
      const int next = kTileOfLevel[level + 1];
      const std::uint8_t* n = next < 0 ? kWhite : tileRows[next] + 3 * tx;
      std::uint8_t* p = out + 3 * x;
      for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>((n[k] * f) / 26 + ((26 - f) * base[k]) / 26);
    }
  }

  // The tint goes first, so that the paper's grain is neither coloured nor softened.
  if (tint > 0) TintWithSource(src, dst, tint);
  if (ctx.Form4.CheckBox2()) Soften(dst);
  PaperPass(ctx, dst, {128, 200, 400});
}

void PenAndInkPreview(EffectContext& ctx, Bitmap& src, Bitmap& dst) {
  RandSeed = 1969;
  if (src.Format() != PixelFormat::pf24bit) src.SetPixelFormat(PixelFormat::pf24bit);
  const int w = src.Width(), h = src.Height();
  MakeWhitePaper(dst, w, h);
  const HatchTiles tiles(ctx);
  // The blur comes before the edge test below, which therefore compares smoothed pixels.
  BoxBlur(src);
  AdjustBrightness(src, 10);
  AdjustSaturation(ctx, src, 25);

  const int threshold = ctx.TB(1), edgeIntensity = ctx.TB(2), brightness = ctx.TB(3);
  std::array<const std::uint8_t*, 9> tileRows{};
  // Starting at 1 in both directions gives each pixel an upper and a left neighbour; the first row
  // and column stay bare paper.
  for (int y = 1; y < h; ++y) {
    ReportProgress(ctx, y - 1, h - 2, 1, 1);
    if (!ctx.Form4.Visible()) ctx.ProcessMessages();
    if (ctx.CancelRequested()) return;
    const std::uint8_t* row = src.ScanLine(y);
    const std::uint8_t* up = src.ScanLine(y - 1);
    std::uint8_t* out = dst.ScanLine(y);
    tiles.SelectRow(y, tileRows);
    for (int x = 1; x < w; ++x) {
      const std::uint8_t* c = row + 3 * x;
      // Levels run from 0 to 10 in steps of 25, so tones from 225 up get no tile.
      const int level = ClampByte((c[2] + c[1] + c[0]) / 3 + brightness - 127) / 25;
      const int dUp = PixelDistance(up + 3 * x, c), dLeft = PixelDistance(row + 3 * (x - 1), c);
      std::uint8_t* p = out + 3 * x;
      if (dUp <= threshold && dLeft <= threshold) {
        // The two lightest levels leave the paper white.
        if (level <= 8) {
          const std::uint8_t* t = tileRows[level] + 3 * (x % kTileWidth);
          p[0] = t[0];
          p[1] = t[1];
          p[2] = t[2];
        }
      } else {
        // The level adds at most 10, so the differences and the slider set the grey: level 4,
        // differences 60 and 20 and intensity 50 give 129.
        const std::uint8_t grey = static_cast<std::uint8_t>(ClampByte(level - (dUp + dLeft) - edgeIntensity + 255));
        p[0] = p[1] = p[2] = grey;
      }
    }
  }

  if (ctx.Form4.CheckBox2()) Soften(dst);
  PaperPass(ctx, dst, {128, 256, 512});
}

}  // namespace limnara
