#include "tools/print_preview_window.h"

#include "platform/language_table.h"

namespace limnara {

TForm6* Form6 = nullptr;

TForm6::TForm6(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form6"));
  setWindowTitle(EnglishText(126));
  resize(640, 480);
}

}  // namespace limnara
