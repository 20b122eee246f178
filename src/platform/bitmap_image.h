#pragma once
// A Bitmap seen by Qt: wrapped as a QImage over the same pixels (no copy) for display and text,
// and the way back from a QImage. The Canvas text renderer draws with QPainter.
#include <QColor>
#include <QFont>
#include <QImage>

#include "gfx/bitmap.h"

namespace limnara {

// Format_BGR888 for 24 bits, Format_ARGB32 for 32; valid while the bitmap keeps its size.
QImage WrapBitmap(Bitmap& bmp);
QImage WrapBitmap(const Bitmap& bmp);
// A copy in 24 bits (or 32 with alpha when keepAlpha and the image has an alpha channel).
Bitmap BitmapFromImage(const QImage& image, bool keepAlpha = false);

inline QColor ToQColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline TColor FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// The font a Canvas draws with; sizes are points at 96 pixels per inch, as the pictures'
// texts were laid out for.
QFont CanvasFont(const TFont& font);

// Lets Canvas::TextOut, TextWidth and TextHeight draw and measure with QPainter.
void InstallCanvasTextRenderer();

}  // namespace limnara
