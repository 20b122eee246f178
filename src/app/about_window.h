#pragma once
// The About window, shown modally; its banner and links come with its own issue.
#include <QDialog>

namespace limnara {

class TForm3 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm3(QWidget* parent = nullptr);
};

extern TForm3* Form3;

}  // namespace limnara
