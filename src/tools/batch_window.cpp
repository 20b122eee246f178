#include "tools/batch_window.h"

#include "drawing/program_windows.h"
#include "platform/language_table.h"

namespace limnara {

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(EnglishText(36));
  resize(520, 420);
  RegisterBatchWindow(this);
}

TForm2::~TForm2() { ForgetBatchWindow(this); }

}  // namespace limnara
