/*
 * Draws a pane's backdrop straight into a bitmap. The ground comes first, because the shadow is
 * made by darkening the pixels already there. DrawPictureShadow takes its depth from ShadowDepth,
 * darkens one row and one column per step, then blurs the two bands. The helpers clip to the
 * bitmap and work on a copied strip that they write back.
 */
#include "app/pane_background.h"

#include <algorithm>

#include "effects/neighbourhood_filters.h"
#include "effects/tone.h"

namespace limnara {

void DrawPaneBackground(Bitmap& bmp, int formWidth, bool dark) {
  if (bmp.Empty()) return;
  Canvas& c = bmp.canvas();
  bmp.Fill(dark ? RGB(44, 44, 44) : RGB(171, 171, 173));
  c.Pen.Style = PenStyle::psSolid;
  // Each stripe ends formWidth / 2 left of its start, so extra ones must start beyond the right
  // edge. With a bitmap 400 wide and formWidth 800, the count is 50 + 50 = 100, and the last runs
  // from x = 800 to 400, the bottom right corner.
  const int count = bmp.Width() / 8 + formWidth / 16;
  for (int i = 0; i <= count; ++i) {
    c.Pen.Color = dark ? RGB(50, 50, 50) : (i % 2 == 0 ? RGB(154, 154, 154) : RGB(156, 156, 156));
    c.MoveTo(8 * i, 0);
    c.LineTo(8 * i - formWidth / 2, bmp.Height());
  }
}

// Whole-number division: 34 gives 0, 200 gives 5, and from 201 on it is 7.
int ShadowDepth(int displayedHeight) { return displayedHeight <= 200 ? displayedHeight / 35 : 7; }

namespace {

// Darkens columns x0..x1 (inclusive) of row y, or rows y0..y1 of column x, by amount.
void DarkenRow(Bitmap& bmp, int y, int x0, int x1, int amount) {
  x0 = std::max(x0, 0);
  x1 = std::min(x1, bmp.Width() - 1);
  if (y < 0 || y >= bmp.Height() || x0 > x1) return;
  Bitmap strip(x1 - x0 + 1, 1);
  strip.canvas().BitBlt(0, 0, strip.Width(), 1, bmp, x0, y);
  AdjustBrightness(strip, amount);
  bmp.canvas().BitBlt(x0, y, strip.Width(), 1, strip, 0, 0);
}

void DarkenColumn(Bitmap& bmp, int x, int y0, int y1, int amount) {
  y0 = std::max(y0, 0);
  y1 = std::min(y1, bmp.Height() - 1);
  if (x < 0 || x >= bmp.Width() || y0 > y1) return;
  Bitmap strip(1, y1 - y0 + 1);
  strip.canvas().BitBlt(0, 0, 1, strip.Height(), bmp, x, y0);
  AdjustBrightness(strip, amount);
  bmp.canvas().BitBlt(x, y0, 1, strip.Height(), strip, 0, 0);
}

void SoftenBand(Bitmap& bmp, int left, int top, int width, int height) {
  const int l = std::max(left, 0), t = std::max(top, 0);
  const int r = std::min(left + width, bmp.Width()), b = std::min(top + height, bmp.Height());
  if (l >= r || t >= b) return;
  Bitmap band(r - l, b - t);
  band.canvas().BitBlt(0, 0, band.Width(), band.Height(), bmp, l, t);
  // The blur sees only the copied band, so the picture's own colours cannot bleed into the shadow.
  BoxBlur(band);
  BoxBlur(band);
  bmp.canvas().BitBlt(l, t, band.Width(), band.Height(), band, 0, 0);
}

}  // namespace

void DrawPictureShadow(Bitmap& bmp, int left, int top, int width, int height, bool sourcePane) {
  if (bmp.Empty() || width <= 0 || height <= 0) return;
  const int d = ShadowDepth(height);
  for (int k = 0; k <= d; ++k) {
    const int s = sourcePane ? k / 2 : 0;
    // The amount fades outwards, from -35 at k = 0 to 0 at k = 7.
    DarkenRow(bmp, top + height + k, left + 2 * d + s, left + width + k, 5 * k - 35);
    // Ends one pixel above row k, so the corner is not darkened twice.
    DarkenColumn(bmp, left + width + k, top + 2 * d + s, top + height + k - 1, 5 * k - 35);
  }
  // With a depth of 0 both bands are empty and SoftenBand returns at once.
  SoftenBand(bmp, left, top + height, width, d);
  SoftenBand(bmp, left + width, top, d, height);
}

}  // namespace limnara
