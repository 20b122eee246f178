#pragma once
// The script window; its controls come with its own issue.
#include <QDialog>

namespace limnara {

class TForm14 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm14(QWidget* parent = nullptr);
};

extern TForm14* Form14;

}  // namespace limnara
