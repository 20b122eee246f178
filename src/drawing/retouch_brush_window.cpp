#include "drawing/retouch_brush_window.h"

namespace limnara {

TForm13* Form13 = nullptr;

TForm13::TForm13(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form13"));
  setWindowTitle(QStringLiteral("Manual brush"));
  TrackBar1 = new TTrackBar(this);
  TrackBar1->SetRange(5, 199);
  TrackBar1->SetPosition(30);
  TrackBar1->setGeometry(10, 10, 240, 24);
  resize(260, 160);
}

}  // namespace limnara
