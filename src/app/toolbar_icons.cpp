/*
 * Makes the toolbar's pixmaps in memory. ToolbarIcon maps an index to a theme icon name and tints
 * what the theme returns; without a themed icon it draws the crop frame, the coffee cup or a
 * numbered box in the same tint. HighlightPixmap makes the soft glow separately. Nothing is cached
 * here, so every call draws anew.
 */
#include "app/toolbar_icons.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace limnara {

namespace {

// Indices 7 and 14 are left out because they are drawn by hand; null sends ToolbarIcon to its own
// drawings, as does an index outside 1 to 17.
const char* ThemeName(int index) {
  switch (index) {
    case 1: return "document-open-symbolic";
    case 2: return "document-save-as-symbolic";
    case 3: return "edit-copy-symbolic";
    case 4: return "edit-paste-symbolic";
    case 5: return "edit-undo-symbolic";
    case 6: return "edit-redo-symbolic";
    case 8: return "preferences-color-symbolic";
    case 9: return "document-edit-symbolic";
    case 10: return "insert-text-symbolic";
    case 11: return "document-print-symbolic";
    case 12: return "help-about-symbolic";
    case 13: return "help-browser-symbolic";
    case 15: return "zoom-out-symbolic";
    case 16: return "zoom-original-symbolic";
    case 17: return "zoom-in-symbolic";
    default: return nullptr;
  }
}

// Two right angles, with corners at (9, 23) and (23, 9), cross to enclose a square; the square
// caps lengthen each open end by half the pen width.
void DrawCrop(QPainter& p, const QColor& c) {
  p.setPen(QPen(c, 2.6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.drawPolyline(QPolygonF({QPointF(9, 3), QPointF(9, 23), QPointF(29, 23)}));
  p.drawPolyline(QPolygonF({QPointF(3, 9), QPointF(23, 9), QPointF(23, 29)}));
}

void DrawCoffee(QPainter& p, const QColor& c) {
  p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  QPainterPath cup;
  cup.moveTo(5, 13);
  cup.lineTo(23, 13);
  cup.lineTo(21, 26);
  cup.quadTo(14, 29, 7, 26);
  cup.closeSubpath();
  p.drawPath(cup);
  // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: from -90
  // degrees over 180 degrees is the right half, the cup's handle.
  p.drawArc(QRectF(19, 15, 9, 8), -90 * 16, 180 * 16);
  for (int x : {10, 15}) {
    QPainterPath steam;
    steam.moveTo(x, 10);
    steam.cubicTo(x - 3, 7, x + 3, 5, x, 2);
    p.drawPath(steam);
  }
  p.drawLine(QPointF(3, 30), QPointF(25, 30));
}

// Shows the index itself, so a button whose icon is missing can still be told apart.
void DrawFallback(QPainter& p, const QColor& c, int index) {
  p.setPen(QPen(c, 2));
  p.drawRoundedRect(QRectF(4, 4, 24, 24), 5, 5);
  QFont f = p.font();
  f.setPixelSize(13);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(4, 4, 24, 24), Qt::AlignCenter, QString::number(index));
}

}  // namespace

QPixmap ToolbarIcon(int index, bool dark, bool greyed) {
  // The lambda runs on the first call alone, so a theme name set later is not overridden. The name
  // it sets holds for the whole application.
  static const bool themeChosen = [] {
    // Without a desktop theme Qt looks only in hicolor, which has none of these.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
      QIcon::setThemeName(QStringLiteral("Adwaita"));
    return true;
  }();
  (void)themeChosen;
  const QColor tint = greyed ? (dark ? QColor(96, 96, 96) : QColor(150, 150, 150))
                             : (dark ? QColor(226, 226, 226) : QColor(40, 44, 52));
  // The alpha channel is essential to the tinting below: on an opaque format SourceIn would colour
  // the full square.
  QImage image(kToolbarIconSize, kToolbarIconSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const char* name = ThemeName(index);
  const QIcon themed = name ? QIcon::fromTheme(QString::fromLatin1(name)) : QIcon();
  if (!themed.isNull()) {
    // The symbolic icons are one dark colour on transparent ground: recolour them whole.
    const int inner = 26, offset = (kToolbarIconSize - inner) / 2;
    p.drawPixmap(offset, offset, themed.pixmap(inner, inner));
    // SourceIn keeps the alpha already in the image and takes the colour from the fill, so the
    // icon's shape and soft edges survive. It must follow drawPixmap, which supplies that alpha.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), tint);
  } else if (index == 7) {
    DrawCrop(p, tint);
  } else if (index == 14) {
    DrawCoffee(p, tint);
  } else {
    DrawFallback(p, tint, index);
  }
  p.end();
  return QPixmap::fromImage(image);
}

QPixmap HighlightPixmap(bool dark) {
  QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient glow(QPointF(24, 24), 24);
  const QColor centre = dark ? QColor(120, 170, 230, 150) : QColor(255, 255, 255, 200);
  glow.setColorAt(0.0, centre);
  // The stops share the centre's red, green and blue and lower the alpha alone, for the dark look
  // from 150 to 50 to 0, so the glow fades without changing its hue.
  glow.setColorAt(0.7, QColor(centre.red(), centre.green(), centre.blue(), centre.alpha() / 3));
  glow.setColorAt(1.0, QColor(centre.red(), centre.green(), centre.blue(), 0));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  // The gradient's radius of 24 reaches zero at the image's edge, so the outline of this shape
  // hardly shows.
  p.drawRoundedRect(QRectF(1, 1, 46, 46), 10, 10);
  p.end();
  return QPixmap::fromImage(image);
}

}  // namespace limnara
