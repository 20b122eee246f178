#include "tools/resize_window.h"

#include "platform/language_table.h"

namespace limnara {

TForm10* Form10 = nullptr;

TForm10::TForm10(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form10"));
  setWindowTitle(EnglishText(153));
  resize(300, 200);
}

}  // namespace limnara
