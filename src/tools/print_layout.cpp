/*
 * Works out in integers where the picture lands, both on the small page image and on the real
 * page. Picture sizes count as screen pixels, so dx and dy turn them into printer pixels and S
 * scales them in percent. Nothing is kept between calls, and unusable sizes give an invalid or
 * empty layout, or a scale of 0.
 */
#include "tools/print_layout.h"

#include <algorithm>

namespace limnara {

int DotsPerScreenPixel(int printerDpi, int screenDpi) {
  if (screenDpi <= 0) return 1;
  return std::max(1, printerDpi / screenDpi);
}

PagePictureLayout LayOutPagePicture(const PrintPage& page, const PrintPicture& picture, int S, int X, int Y) {
  PagePictureLayout out;
  if (page.PW <= 0 || page.PH <= 0) return out;
  // Height as a percentage of width: 4960 by 7016 gives 141, so ph becomes 183.
  const std::int64_t ratio = std::max<std::int64_t>(1, std::int64_t{page.PH} * 100 / page.PW);
  if (page.Landscape) {
    out.ph = 130;
    out.pw = static_cast<int>(std::clamp<std::int64_t>(130 * 100 / ratio, 1, 13000));
  } else {
    out.pw = 130;
    out.ph = static_cast<int>(std::clamp<std::int64_t>(130 * ratio / 100, 1, 13000));
  }
  out.Valid = true;
  if (picture.RW <= 0 || picture.RH <= 0 || picture.W <= 0 || picture.H <= 0) return out;
  // A result more than a hundred times the page's size still gets a scale step of 1.
  const std::int64_t sx = std::max<std::int64_t>(1, std::int64_t{page.PW} * 100 / picture.RW);
  const std::int64_t sy = std::max<std::int64_t>(1, std::int64_t{page.PH} * 100 / picture.RH);
  // With PW 4960, RW 800, dx 6 and S 100, sx is 620; 13000 / 620 gives 20, and w is 120.
  const std::int64_t w = (std::int64_t{out.pw} * 100 / sx) * page.dx * S / 100;
  const std::int64_t h = (std::int64_t{out.ph} * 100 / sy) * page.dy * S / 100;
  out.w = static_cast<int>(std::min<std::int64_t>(w, 1 << 20));
  out.h = static_cast<int>(std::min<std::int64_t>(h, 1 << 20));
  out.x = (out.pw - out.w) / 2 + X;
  out.y = (out.ph - out.h) / 2 + Y;
  out.Empty = out.w <= 0 || out.h <= 0;
  return out;
}

int FullPageScale(const PrintPage& page, const PrintPicture& picture) {
  if (page.PW <= 0 || page.PH <= 0 || picture.RW <= 0 || picture.RH <= 0) return 0;
  // With PW 4960, RW 800 and dx 6 the width allows 103 percent; if the height allows more, the
  // answer is 98.
  const std::int64_t byWidth = std::int64_t{page.PW} * 100 / (std::int64_t{picture.RW} * page.dx);
  const std::int64_t byHeight = std::int64_t{page.PH} * 100 / (std::int64_t{picture.RH} * page.dy);
  return static_cast<int>(std::clamp<std::int64_t>(std::min(byWidth, byHeight) - 5, 5, 1000));
}

PrintedRect LayOutPrintedPicture(const PrintPage& page, const PrintPicture& picture, int S, int X, int Y, int pw, int ph) {
  PrintedRect out;
  if (page.PW <= 0 || page.PH <= 0 || pw <= 0 || ph <= 0) return out;
  if (picture.RW <= 0 || picture.RH <= 0 || picture.W <= 0 || picture.H <= 0) return out;
  // Held in hundredths until it is added: X 13 with pw 130 and PW 4960 gives 49600, so 496 printer
  // pixels, a tenth of either width.
  const std::int64_t offX = X * (std::int64_t{page.PW} * 100) / pw;
  const std::int64_t offY = Y * (std::int64_t{page.PH} * 100) / ph;
  out.w = std::int64_t{picture.W} * page.dx * S / 100 * 94 / 100;
  out.h = std::int64_t{picture.H} * page.dy * S / 100 * 94 / 100;
  out.left = (page.PW - out.w) / 2 + offX / 100;
  out.top = (page.PH - out.h) / 2 + offY / 100;
  out.Valid = out.w > 0 && out.h > 0;
  return out;
}

}  // namespace limnara
