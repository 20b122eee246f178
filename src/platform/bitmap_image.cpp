/*
 * Moves pixels and text between the program's bitmaps and Qt. Wrapping lays a QImage over the
 * bitmap's own memory, while the way back copies row by row. The installed text renderer builds on
 * the writable wrap, so that QPainter draws straight into a canvas's target, and it draws and
 * measures with the same font conversion, so measured sizes match the drawn box.
 */
#include "platform/bitmap_image.h"

#include <QFontMetrics>
#include <QPainter>
#include <cstring>

#include "gfx/numeric.h"

namespace limnara {

QImage WrapBitmap(Bitmap& bmp) {
  // An empty bitmap gives a null QImage, which callers test with isNull().
  if (bmp.Empty()) return QImage();
  const QImage::Format format = bmp.Format() == PixelFormat::pf32bit ? QImage::Format_ARGB32 : QImage::Format_BGR888;
  // The stride is passed because QImage would otherwise assume its own line length.
  return QImage(bmp.Bits(), bmp.Width(), bmp.Height(), bmp.Stride(), format);
}

QImage WrapBitmap(const Bitmap& bmp) {
  if (bmp.Empty()) return QImage();
  const QImage::Format format = bmp.Format() == PixelFormat::pf32bit ? QImage::Format_ARGB32 : QImage::Format_BGR888;
  // The const constructor makes Qt copy on any write.
  return QImage(static_cast<const uchar*>(bmp.Bits()), bmp.Width(), bmp.Height(), bmp.Stride(), format);
}

Bitmap BitmapFromImage(const QImage& image, bool keepAlpha) {
  if (image.isNull()) return Bitmap();
  const bool alpha = keepAlpha && image.hasAlphaChannel();
  Bitmap bmp(image.width(), image.height(), alpha ? PixelFormat::pf32bit : PixelFormat::pf24bit);
  const QImage converted = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_BGR888);
  // Only the pixels of a row are copied, since line padding may differ: 3 pixels in 24 bits are 9
  // bytes, but Qt pads its line to 12.
  const std::size_t rowBytes = static_cast<std::size_t>(bmp.Width()) * bmp.BytesPerPixel();
  for (int y = 0; y < bmp.Height(); ++y) std::memcpy(bmp.ScanLine(y), converted.constScanLine(y), rowBytes);
  return bmp;
}

QFont CanvasFont(const TFont& font) {
  QFont f(QString::fromStdString(font.Name));
  // Points become pixels at 96 per inch, so 12 points give 16 pixels. The floor of 1 keeps a zero
  // or negative size from reaching Qt, which rejects it.
  f.setPixelSize(std::max(1, MulDiv(font.Size, 96, 72)));
  f.setBold(font.Bold);
  f.setItalic(font.Italic);
  f.setUnderline(font.Underline);
  f.setStrikeOut(font.StrikeOut);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

void InstallCanvasTextRenderer() {
  Canvas::SetTextRenderer(
      [](Canvas& canvas, int x, int y, const std::string& text) {
        QImage image = WrapBitmap(canvas.Target());
        if (image.isNull()) return;
        QPainter painter(&image);
        const QFont font = CanvasFont(canvas.Font);
        painter.setFont(font);
        const QString s = QString::fromStdString(text);
        const QFontMetrics metrics(font);
        const QRect box(x, y, metrics.horizontalAdvance(s), metrics.height());
        // An opaque brush paints the text's box first, as the toolkit's text output does.
        if (canvas.Brush.Style == BrushStyle::bsSolid) painter.fillRect(box, ToQColor(canvas.Brush.Color));
        painter.setPen(ToQColor(canvas.Font.Color));
        // With AlignTop, y is the top of the text, not its baseline.
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, s);
      },
      [](const Canvas& canvas, const std::string& text) {
        const QFontMetrics metrics(CanvasFont(canvas.Font));
        const QString s = QString::fromStdString(text);
        return TPoint{metrics.horizontalAdvance(s), metrics.height()};
      });
}

}  // namespace limnara
