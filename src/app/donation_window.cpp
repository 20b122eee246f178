#include "app/donation_window.h"

#include "platform/language_table.h"

namespace limnara {

TForm8* Form8 = nullptr;

TForm8::TForm8(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form8"));
  setWindowTitle(EnglishText(135));
  resize(440, 380);
}

}  // namespace limnara
