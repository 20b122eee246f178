#pragma once
// The source-modifications window; its controls come with its own issue.
#include <QDialog>

namespace limnara {

class TForm11 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm11(QWidget* parent = nullptr);
};

extern TForm11* Form11;

}  // namespace limnara
