#pragma once
// The notice window opened from the About window: the program's licence and disclaimer, in
// French for a French interface and in English otherwise.
#include <QDialog>

class QPlainTextEdit;

namespace limnara {

QString NoticeText(bool french);

class TCopyright : public QDialog {
 public:
  explicit TCopyright(QWidget* parent = nullptr);

  QPlainTextEdit* Memo1 = nullptr;  // French
  QPlainTextEdit* Memo2 = nullptr;  // English

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace limnara
