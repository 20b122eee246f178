/*
 * Builds a small fixed-size dialog holding the French and the English notice as two read-only text
 * boxes in the same place. The constructor fills both once; each show reads the interface language
 * from Form1, makes one box visible and centres the dialog before passing the event on.
 */
#include "app/copyright_notice.h"

#include <QPlainTextEdit>

#include "app/main_window.h"
#include "platform/window_helpers.h"

namespace limnara {

// The accented French text is decoded from UTF-8; the English one is plain ASCII and needs no
// decoding.
QString NoticeText(bool french) {
  if (french)
    return QString::fromUtf8(
        "Limnara est un logiciel gratuit. Vous pouvez l'utiliser, le copier et le distribuer librement, à "
        "condition de ne pas le vendre et de le distribuer sans modification.\n\n"
        "Ce programme est fourni « tel quel », sans garantie d'aucune sorte, expresse ou implicite. "
        "L'auteur ne peut être tenu responsable d'aucun dommage résultant de son utilisation. Les images "
        "que vous créez avec Limnara vous appartiennent.");
  return QStringLiteral(
      "Limnara is free software. You may use, copy and distribute it freely, provided that you do not "
      "sell it and that you distribute it unchanged.\n\n"
      "This program is provided \"as is\", without warranty of any kind, express or implied. The author "
      "cannot be held liable for any damage arising from its use. The pictures you create with Limnara "
      "are yours.");
}

TCopyright::TCopyright(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Copyright"));
  setFixedSize(650, 211);
  SetStayOnTop(this, true);
  QFont arial(QStringLiteral("Arial"));
  // Both boxes get the same rectangle, so they would cover each other if showEvent did not hide
  // one.
  for (bool french : {true, false}) {
    auto* memo = new QPlainTextEdit(NoticeText(french), this);
    memo->setObjectName(french ? QStringLiteral("Memo1") : QStringLiteral("Memo2"));
    memo->setGeometry(8, 8, 625, 193);
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setFont(arial);
    // No control takes the focus, so no text cursor shows.
    memo->setFocusPolicy(Qt::NoFocus);
    // Must follow setReadOnly, which turns selecting with the mouse back on.
    memo->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette pal = memo->palette();
    pal.setColor(QPalette::Text, QColor(0x60, 0x60, 0x60));
    pal.setColor(QPalette::Base, QColor(0xF0, 0xF0, 0xF0));
    memo->setPalette(pal);
    (french ? Memo1 : Memo2) = memo;
  }
}

void TCopyright::showEvent(QShowEvent* event) {
  // Without a main window the English notice shows.
  const bool french = Form1 && Form1->LanguageName() == QLatin1String("French");
  Memo1->setVisible(french);
  Memo2->setVisible(!french);
  // For a parent of 800 × 600 at (100, 100) the centres are (499, 399) and (324, 105), so the
  // window goes to (175, 294).
  if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
  else if (Form1) move(Form1->geometry().center() - rect().center());
  QDialog::showEvent(event);
}

}  // namespace limnara
