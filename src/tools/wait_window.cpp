#include "tools/wait_window.h"

namespace limnara {

TForm15* Form15 = nullptr;

TForm15::TForm15(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form15"));
  setWindowFlag(Qt::FramelessWindowHint, true);
  resize(10, 10);
}

}  // namespace limnara
