#pragma once
// The print-preview window; its controls come with its own issue.
#include <QDialog>

namespace limnara {

class TForm6 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm6(QWidget* parent = nullptr);
};

extern TForm6* Form6;

}  // namespace limnara
