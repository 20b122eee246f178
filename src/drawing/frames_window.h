#pragma once
// The frames window. For now it holds the frame settings that the settings file keeps, as
// plain members named after its controls; the controls come with its own issue.
#include <QDialog>

#include "gfx/color.h"

namespace limnara {

class TForm5 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm5(QWidget* parent = nullptr);
  // Brings the controls in line with the current settings.
  void FormActivate() {}

  int ComboBox1ItemIndex = 1;
  int UpDown1 = 150, UpDown2 = 1, UpDown3 = 1, UpDown4 = 1, UpDown5 = 75;
  int TrackBar1 = 0, TrackBar2 = 0, TrackBar3 = 0;
  TColor Shape1Color = clBlack;
  TColor Shape2Color = clWhite;
  TColor ColorDialog1Color = clWhite;
  QString Edit1 = QStringLiteral("150");
  QString Edit2 = QStringLiteral("75");
};

extern TForm5* Form5;

// Whether every character is a digit "0" to "9" (true for the empty text too).
bool IsNumber(const QString& text);

}  // namespace limnara
