#pragma once
// What the windows' language steps share: writers of captions given as {control, line} pairs
// of a language table, the OK buttons' text and the language now chosen. Each window writes
// its own texts in its ApplyLanguageTable, beside its class; the pass that calls them all in
// order is app/language_pass.h.
#include <QString>
#include <initializer_list>
#include <utility>

class QAbstractButton;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;

namespace limnara {

class LanguageTable;

// Whether the main window's interface language is the named one.
bool LanguageIs(const char* name);
// The OK buttons' text in the current language.
QString OkText();

// One writer per kind of control: buttons, boxes and menu entries would read an "&" as an
// access-key marker, labels show it as it stands.
void WriteCaption(QLabel* label, const LanguageTable& table, int line);
void WriteCaption(QAbstractButton* button, const LanguageTable& table, int line);
void WriteCaption(QGroupBox* box, const LanguageTable& table, int line);
void WriteCaption(QAction* entry, const LanguageTable& table, int line);

template <typename Control>
void WriteCaptions(const LanguageTable& table, std::initializer_list<std::pair<Control*, int>> captions) {
  for (const auto& [control, line] : captions) WriteCaption(control, table, line);
}

// The box's items from the lines, in order, as far as the box has items.
void WriteComboItems(QComboBox* box, const LanguageTable& table, std::initializer_list<int> lines);

}  // namespace limnara
