/*
 * Writes the texts of a language table into three small windows, one function for each. A function
 * returns at once while its window's pointer is null. Form12 alone needs a lookup: a label's
 * object name gives its table line, and the translator's name from the matching credit is added
 * after the text.
 */
#include "app/small_windows_language.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "app/about_window.h"
#include "app/credits_window.h"
#include "app/donation_window.h"
#include "platform/language_table.h"
#include "tools/language_pass.h"

namespace limnara {

namespace {
// The table line that heads each credit label.
int CreditLineNumber(const QString& label) {
  // The search goes by object name, so the order of the pairs does not matter, but a renamed label
  // no longer finds its line and gets -1.
  static const std::pair<const char*, int> lines[] = {
      {"Label4", 170},  {"Label5", 171},  {"Label1", 172},  {"Label6", 173},  {"Label7", 174},  {"Label17", 175},
      {"Label2", 178},  {"Label3", 179},  {"Label8", 191},  {"Label10", 192}, {"Label12", 193}, {"Label9", 196},
      {"Label11", 198}, {"Label14", 201}, {"Label13", 202}, {"Label15", 204}, {"Label16", 205}, {"Label18", 229},
      {"Label19", 233}, {"Label20", 234}, {"Label21", 235}, {"Label22", 238}};
  for (const auto& [name, line] : lines)
    if (label == QLatin1String(name)) return line;
  return -1;
}
}  // namespace

void ApplyLanguageToForm3(const LanguageTable& table) {
  if (!Form3) return;
  Form3->setWindowTitle(table.Line(23));
  Form3->Label1->setText(table.Line(40));
  Form3->Label1->setToolTip(table.Line(41));
  // Label3 is shown in French and Label2 in every other language, never both.
  const bool french = LanguageIs("French");
  Form3->Label3->setVisible(french);
  Form3->Label2->setVisible(!french);
}

void ApplyLanguageToForm8(const LanguageTable& table) {
  if (!Form8) return;
  Form8->setWindowTitle(table.Line(135));
  Form8->Label1->setText(table.Line(136));
  Form8->Button1->setText(MenuText(table.Line(137)));
  for (int entry = 0; entry < Form8->ListBox2->count(); ++entry)
    Form8->ListBox2->item(entry)->setText(table.Line(183 + entry));
}

void ApplyLanguageToForm12(const LanguageTable& table) {
  if (!Form12) return;
  Form12->setWindowTitle(table.Line(169));
  const auto& credits = CreditLines();
  // Label k belongs to credit k; the shorter of the two lists ends the loop.
  for (std::size_t k = 0; k < Form12->Labels.size() && k < credits.size(); ++k) {
    QLabel* label = Form12->Labels[k];
    const int line = CreditLineNumber(label->objectName());
    const QString translator = CreditTranslator(credits[k]);
    // The Korean credit has its own line only in Korean; elsewhere it keeps its English words,
    // set off from the name by one blank like every other credit.
    if (line == 235 && !LanguageIs("Hangul"))
      label->setText(QStringLiteral("Korean translation: ") + translator);
    else
      label->setText(table.Line(line) + QLatin1Char(' ') + translator);
  }
}

}  // namespace limnara
