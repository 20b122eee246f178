#pragma once
// The donation window, shown modally; its letter and list come with its own issue.
#include <QDialog>

namespace limnara {

class TForm8 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm8(QWidget* parent = nullptr);
};

extern TForm8* Form8;

}  // namespace limnara
