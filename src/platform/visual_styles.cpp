/*
 * Builds the application's palette from one window colour per look and a dark flag. Fields,
 * buttons and borders are shades derived from that colour, while text and highlight colours are
 * fixed for dark and for light.
 */
#include "platform/visual_styles.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace limnara {

bool IsDark(VisualStyle style) { return style != VisualStyle::Slate; }

QColor WindowColour(VisualStyle style) {
  switch (style) {
    case VisualStyle::Charcoal: return QColor(47, 52, 58);
    case VisualStyle::Slate: return QColor(196, 201, 208);
    case VisualStyle::Obsidian: return QColor(30, 31, 34);
  }
  // Reached only by a value outside the three enumerators, which then looks like Obsidian.
  return QColor(30, 31, 34);
}

void ApplyVisualStyle(VisualStyle style) {
  // QApplication takes ownership of the style; if Fusion cannot be created, the current style
  // stays and only the palette changes.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
  const QColor window = WindowColour(style);
  const bool dark = IsDark(style);
  const QColor text = dark ? QColor(222, 222, 222) : QColor(24, 26, 30);
  // The factors are percentages of brightness: Charcoal's brightest channel, 58, becomes about 46
  // at darker(125) and about 75 at lighter(130).
  const QColor base = dark ? window.darker(125) : QColor(236, 238, 241);
  const QColor button = dark ? window.lighter(130) : window.lighter(108);
  QPalette p;
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, base.lighter(110));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, button);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::ToolTipBase, QColor(0xED, 0xED, 0xED));
  p.setColor(QPalette::ToolTipText, QColor(20, 20, 20));
  p.setColor(QPalette::Highlight, dark ? QColor(70, 110, 160) : QColor(90, 130, 190));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Mid, dark ? window.lighter(160) : window.darker(140));
  // The disabled colours must follow the calls above, which set a role for all groups at once.
  p.setColor(QPalette::Disabled, QPalette::Text, dark ? QColor(120, 120, 120) : QColor(140, 140, 140));
  p.setColor(QPalette::Disabled, QPalette::WindowText, dark ? QColor(120, 120, 120) : QColor(140, 140, 140));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, dark ? QColor(120, 120, 120) : QColor(140, 140, 140));
  QApplication::setPalette(p);
}

}  // namespace limnara
