#include "drawing/source_modifications_window.h"

#include "platform/language_table.h"

namespace limnara {

TForm11* Form11 = nullptr;

TForm11::TForm11(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form11"));
  setWindowTitle(EnglishText(158));
  resize(400, 420);
}

}  // namespace limnara
