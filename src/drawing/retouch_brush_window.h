#pragma once
// The retouch-brush window; for now it holds the brush size that the mouse wheel changes in
// retouch mode. Its other controls come with its own issue.
#include <QDialog>

#include "platform/trackbar.h"

namespace limnara {

class TForm13 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm13(QWidget* parent = nullptr);
  // The brush size, 5 to 199.
  TTrackBar* TrackBar1 = nullptr;
};

extern TForm13* Form13;

}  // namespace limnara
