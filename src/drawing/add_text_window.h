#pragma once
// The add-text window. For now it holds the text settings that the settings file keeps, as
// plain members named after its controls; the controls come with its own issue.
#include <QDialog>

#include "gfx/canvas.h"

namespace limnara {

class TForm9 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm9(QWidget* parent = nullptr);
  // Brings the controls in line with the current settings.
  void FormActivate();

  QString Edit1;
  int ComboBox1ItemIndex = -1;
  int ScrollBar1Position = 0, ScrollBar2Position = 0;
  TFont FontDialog1Font;
  int FontColor = -1;
  int PositionPreset = -1;
  int FontSize = -1;
  int UserX = -1, UserY = -1;
  bool TextDrawn = false;
};

extern TForm9* Form9;

}  // namespace limnara
