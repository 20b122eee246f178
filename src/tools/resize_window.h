#pragma once
// The resize window, shown modally; its controls come with its own issue.
#include <QDialog>

namespace limnara {

class TForm10 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm10(QWidget* parent = nullptr);
};

extern TForm10* Form10;

}  // namespace limnara
