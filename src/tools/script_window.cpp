#include "tools/script_window.h"

#include "drawing/program_windows.h"
#include "platform/language_table.h"

namespace limnara {

TForm14* Form14 = nullptr;

TForm14::TForm14(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form14"));
  setWindowTitle(EnglishText(208));
  resize(520, 420);
  RegisterScriptWindow(this);
}

}  // namespace limnara
