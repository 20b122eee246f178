#pragma once
// The credits window, shown modally: one line per interface language naming who wrote its
// texts, five of them linked to a page on the translation.
#include <QDialog>
#include <vector>

class QLabel;
class QPushButton;

namespace limnara {

class LanguageTable;

struct CreditLine {
  const char* label;     // object name of the label
  const char* language;  // English name of the language
  bool linked;
};
// The lines from top to bottom.
const std::vector<CreditLine>& CreditLines();
// Who wrote a credit line's texts: the same words in every language.
QString CreditTranslator(const CreditLine& line);
// The text a credit line shows before a language table gives its own.
QString CreditText(const CreditLine& line);
// The page a linked line opens.
QString CreditPage(const CreditLine& line);

class TForm12 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm12(QWidget* parent = nullptr);
  // Writes the window's texts from a language table: its step of the language pass.
  void ApplyLanguageTable(const LanguageTable& table);

  std::vector<QLabel*> Labels;  // in the order of CreditLines()
  QPushButton* Button1 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TForm12* Form12;

}  // namespace limnara
