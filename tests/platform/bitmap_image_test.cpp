/*
 * Checks how pixels cross between Bitmap and QImage, and how text gets onto a bitmap's canvas.
 * WrapBitmap has to give a view onto the bitmap's own memory, so writes on one side show on the
 * other, while BitmapFromImage has to fill a separate bitmap with or without alpha. The text test
 * installs the renderer before it measures or draws, then counts pixels instead of comparing glyph
 * shapes, which keeps it independent of the font.
 */
#include <gtest/gtest.h>

#include "gfx/bitmap.h"
#include "platform/bitmap_image.h"

namespace limnara {
namespace {

TEST(WrapBitmap, SharesThePixelsInTheirOrder) {
  Bitmap bmp(5, 3);  // 15 bytes a row, padded to 16
  // Three different channel values, so a swap of red and blue would show up in the colour read
  // back below.
  bmp.canvas().SetPixel(1, 2, RGB(200, 10, 30));
  QImage image = WrapBitmap(bmp);
  EXPECT_EQ(image.format(), QImage::Format_BGR888);
  EXPECT_EQ(image.bytesPerLine(), bmp.Stride());
  EXPECT_EQ(image.constBits(), bmp.Bits());
  EXPECT_EQ(image.pixelColor(1, 2), QColor(200, 10, 30));
  // Drawing through the wrapper lands in the bitmap.
  image.setPixelColor(4, 0, QColor(1, 2, 3));
  EXPECT_EQ(bmp.canvas().Pixel(4, 0), RGB(1, 2, 3));

  Bitmap alpha(2, 2, PixelFormat::pf32bit);
  // Byte 3 of a 32-bit pixel is its alpha, after blue, green and red.
  alpha.ScanLine(0)[3] = 77;
  const QImage a = WrapBitmap(alpha);
  EXPECT_EQ(a.format(), QImage::Format_ARGB32);
  EXPECT_EQ(qAlpha(a.pixel(0, 0)), 77);
}

TEST(BitmapFromImage, CopiesInEitherFormat) {
  QImage image(3, 2, QImage::Format_ARGB32);
  image.fill(QColor(10, 20, 30, 40));
  const Bitmap plain = BitmapFromImage(image);
  EXPECT_EQ(plain.Format(), PixelFormat::pf24bit);
  EXPECT_EQ(plain.canvas().Pixel(2, 1), RGB(10, 20, 30));
  const Bitmap withAlpha = BitmapFromImage(image, true);
  EXPECT_EQ(withAlpha.Format(), PixelFormat::pf32bit);
  // Pixel 2 starts at byte 2 * 4 = 8 of the row, and its alpha is three bytes on, at 11.
  EXPECT_EQ(withAlpha.ScanLine(1)[2 * 4 + 3], 40);
  EXPECT_TRUE(BitmapFromImage(QImage()).Empty());
}

TEST(CanvasText, DrawsAndMeasuresThroughQt) {
  InstallCanvasTextRenderer();
  Bitmap bmp(120, 40);
  Canvas& c = bmp.canvas();
  c.Font.Size = 14;
  c.Font.Color = clBlack;
  c.Brush.Style = BrushStyle::bsClear;
  const int width = c.TextWidth("Limnara");
  EXPECT_GT(width, 30);
  EXPECT_GT(c.TextHeight("Limnara"), 10);
  c.TextOut(4, 4, "Limnara");
  int dark = 0;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) dark += GetRValue(c.Pixel(x, y)) < 100;
  EXPECT_GT(dark, 20);
  // Nothing lands left of the text's start or right of its width.
  for (int y = 0; y < bmp.Height(); ++y) {
    EXPECT_EQ(c.Pixel(2, y), clWhite);
    EXPECT_EQ(c.Pixel(4 + width + 3, y), clWhite);
  }
  // An opaque brush paints the text's box first.
  c.Brush.Style = BrushStyle::bsSolid;
  c.Brush.Color = RGB(0, 0, 255);
  c.TextOut(4, 4, "i");
  // The box starts at (4, 4), so this point lies in its first column, one row down.
  EXPECT_EQ(c.Pixel(4, 5), RGB(0, 0, 255));
}

}  // namespace
}  // namespace limnara
