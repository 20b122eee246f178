#include "drawing/drawing_parameters_window.h"

#include "platform/language_table.h"

namespace limnara {

TForm4* Form4 = nullptr;

TForm4::TForm4(QWidget* parent) : QDialog(parent), preview(200, 200) {
  setObjectName(QStringLiteral("Form4"));
  setWindowTitle(EnglishText(42));
  resize(420, 640);
  Timer1 = new TTimer(this);
  Timer1->OnTimer = [this] { Timer1->SetInterval(0); };
}

void TForm4::Show() {
  show();
  raise();
}

void TForm4::SetPosition(TrackBar bar, int position) {
  int& slot = positions[static_cast<int>(bar)];
  if (slot == position) return;
  slot = position;
}

std::string TForm4::Label6Caption() const {
  return label6.empty() ? std::to_string(Position(TrackBar::TB2)) : label6;
}

std::string TForm4::Label7Caption() const {
  return label7.empty() ? std::to_string(Position(TrackBar::TB5)) : label7;
}

}  // namespace limnara
