#pragma once
// The donation window, shown modally: a letter in the interface language and a donate button
// that opens the hosted donation page.
#include <QDialog>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace limnara {

class LanguageTable;

// The letter for an interface language as the main window names it ("French", "Hangul", ...);
// languages without a letter of their own get the English one.
QString DonationLetter(const QString& language);

class TForm8 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm8(QWidget* parent = nullptr);
  // Writes the window's texts from a language table: its step of the language pass.
  void ApplyLanguageTable(const LanguageTable& table);

  QPlainTextEdit* Memo2 = nullptr;
  QLabel* Image1 = nullptr;  // donate button for every language but French
  QLabel* Image2 = nullptr;  // the French one
  QPushButton* Button1 = nullptr;
  // The amount prompt and the amounts. The window lays out only the letter and the donate
  // button, so these stay hidden; they still take each language's texts.
  QLabel* Label1 = nullptr;
  QListWidget* ListBox2 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormShow();
  void Image1Click();
};

extern TForm8* Form8;

}  // namespace limnara
