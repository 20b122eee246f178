#include "app/about_window.h"

#include "platform/language_table.h"

namespace limnara {

TForm3* Form3 = nullptr;

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(EnglishText(23));
  resize(420, 300);
}

}  // namespace limnara
