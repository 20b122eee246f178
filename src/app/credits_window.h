#pragma once
// The credits window, shown modally; its labels come with its own issue.
#include <QDialog>

namespace limnara {

class TForm12 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm12(QWidget* parent = nullptr);
};

extern TForm12* Form12;

}  // namespace limnara
