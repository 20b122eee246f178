#include "app/credits_window.h"

#include "platform/language_table.h"

namespace limnara {

TForm12* Form12 = nullptr;

TForm12::TForm12(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form12"));
  setWindowTitle(EnglishText(169));
  resize(420, 480);
}

}  // namespace limnara
