#include "drawing/effect_sample_popup.h"

namespace limnara {

TForm16* Form16 = nullptr;

TForm16::TForm16(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form16"));
  setWindowFlag(Qt::FramelessWindowHint, true);
  resize(201, 201);
}

}  // namespace limnara
