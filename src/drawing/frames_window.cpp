#include "drawing/frames_window.h"

#include "platform/language_table.h"

namespace limnara {

TForm5* Form5 = nullptr;

TForm5::TForm5(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form5"));
  setWindowTitle(EnglishText(115));
  resize(347, 320);
}

bool IsNumber(const QString& text) {
  for (const QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

}  // namespace limnara
