#include "drawing/add_text_window.h"

#include "platform/language_table.h"

namespace limnara {

TForm9* Form9 = nullptr;

TForm9::TForm9(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form9"));
  setWindowTitle(EnglishText(138));
  FontDialog1Font.Name = "Tahoma";
  resize(360, 300);
}

void TForm9::FormActivate() {
  ComboBox1ItemIndex = PositionPreset;
  ScrollBar1Position = UserX;
  ScrollBar2Position = UserY;
}

}  // namespace limnara
