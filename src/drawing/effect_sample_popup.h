#pragma once
// The popup that shows a sample of an effect beside the effect list; for now it holds the
// switch that the settings file keeps.
#include <QDialog>

namespace limnara {

class TForm16 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm16(QWidget* parent = nullptr);
  // Whether the popup is shown at all.
  bool ShowPreview = true;
};

extern TForm16* Form16;

}  // namespace limnara
