#pragma once
// The invisible window a script waits in while a run goes on.
#include <QDialog>

namespace limnara {

class TForm15 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm15(QWidget* parent = nullptr);
};

extern TForm15* Form15;

}  // namespace limnara
