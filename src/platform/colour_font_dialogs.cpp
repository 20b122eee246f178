/*
 * Asks the user for a colour or a font and writes the choice back into the caller's variable only
 * on confirmation, so a cancel leaves it untouched. Both functions block idle work first, then
 * prefer an installed answerer, and open the Qt dialog only when there is none.
 */
#include "platform/colour_font_dialogs.h"

#include <QColorDialog>
#include <QFontDialog>

#include "platform/bitmap_image.h"
#include "platform/event_loop.h"
#include "platform/window_helpers.h"

namespace limnara {

namespace {
ColorDialogAnswerer colorAnswerer;
FontDialogAnswerer fontAnswerer;
}  // namespace

void SetColorDialogAnswerer(ColorDialogAnswerer answerer) { colorAnswerer = std::move(answerer); }
void SetFontDialogAnswerer(FontDialogAnswerer answerer) { fontAnswerer = std::move(answerer); }

bool ColorDialog(QWidget* parent, TColor& colour, bool topMost) {
  IdleBlocker noIdle;
  if (colorAnswerer) {
    const std::optional<TColor> answer = colorAnswerer(colour);
    if (answer) colour = *answer;
    return answer.has_value();
  }
  TopMostPause pause(topMost);
  QColorDialog dialog(ToQColor(colour), parent);
  // Set before exec(), because changing window flags on a shown widget hides it.
  if (topMost) dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  if (dialog.exec() != QDialog::Accepted) return false;
  colour = FromQColor(dialog.selectedColor());
  return true;
}

bool FontDialog(QWidget* parent, TFont& font) {
  IdleBlocker noIdle;
  if (fontAnswerer) {
    const std::optional<TFont> answer = fontAnswerer(font);
    if (!answer) return false;
    // The answerer's font may carry another colour, so the caller's is saved and put back.
    const TColor colour = font.Color;
    font = *answer;
    font.Color = colour;
    return true;
  }
  // The size stays in points here, unlike in CanvasFont, and is at least 1 because Qt refuses
  // smaller ones.
  QFont initial(QString::fromStdString(font.Name), std::max(1, font.Size));
  initial.setBold(font.Bold);
  initial.setItalic(font.Italic);
  initial.setUnderline(font.Underline);
  initial.setStrikeOut(font.StrikeOut);
  QFontDialog dialog(initial, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QFont chosen = dialog.selectedFont();
  font.Name = chosen.family().toStdString();
  // pointSize() is -1 for a font sized in pixels; the old size is then kept.
  if (chosen.pointSize() > 0) font.Size = chosen.pointSize();
  font.Bold = chosen.bold();
  font.Italic = chosen.italic();
  font.Underline = chosen.underline();
  font.StrikeOut = chosen.strikeOut();
  return true;
}

}  // namespace limnara
