/*
 * Puts lines of the language table on labels, buttons, group boxes, menu entries and combo boxes,
 * and answers questions about the current language by asking the main window for its name.
 */
#include "drawing/window_language.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include "drawing/main_window_host.h"
#include "drawing/program_windows.h"
#include "platform/language_table.h"

namespace limnara {

// Without a main window no language matches, so OkText falls back to "OK". The comparison is
// case-sensitive.
bool LanguageIs(const char* name) { return MainForm && MainForm->LanguageName() == QLatin1String(name); }

QString OkText() { return LanguageIs("Hangul") ? QString::fromUtf8("확인") : QStringLiteral("OK"); }

void WriteCaption(QLabel* label, const LanguageTable& table, int line) { label->setText(table.Line(line)); }
void WriteCaption(QAbstractButton* button, const LanguageTable& table, int line) {
  button->setText(MenuText(table.Line(line)));
}
void WriteCaption(QGroupBox* box, const LanguageTable& table, int line) { box->setTitle(MenuText(table.Line(line))); }
void WriteCaption(QAction* entry, const LanguageTable& table, int line) { entry->setText(MenuText(table.Line(line))); }

void WriteComboItems(QComboBox* box, const LanguageTable& table, std::initializer_list<int> lines) {
  int item = 0;
  for (int line : lines) {
    // Texts are replaced in place, which keeps the selection. With 3 items and 5 lines the last
    // two lines are skipped; with fewer lines than items the rest keep their text.
    if (item < box->count()) box->setItemText(item, table.Line(line));
    ++item;
  }
}

}  // namespace limnara
