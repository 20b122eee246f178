#pragma once
// Switching the interface language: one table written into every window, window by window.
#include <QString>

namespace limnara {

class LanguageTable;

// Makes `name` the interface language and writes its table into every window. A name
// without a table is ignored.
void SetLanguage(const QString& name);
// Writes a table into every window in the fixed order: main, batch, About, drawing
// parameters, frames, print, donation, add-text, resize, source modifications, credits,
// script. The main window's Language chooses the special cases (reading direction, the
// style names, the OK buttons, the Korean credit).
void ApplyLanguageTable(const LanguageTable& table);

// The steps of the pass, one for each window.
void ApplyLanguageToForm2(const LanguageTable& table);
void ApplyLanguageToForm4(const LanguageTable& table);
void ApplyLanguageToForm5(const LanguageTable& table);
void ApplyLanguageToForm6(const LanguageTable& table);
void ApplyLanguageToForm9(const LanguageTable& table);
void ApplyLanguageToForm10(const LanguageTable& table);
void ApplyLanguageToForm11(const LanguageTable& table);
void ApplyLanguageToForm14(const LanguageTable& table);

// The OK buttons' text in the current language.
QString OkText();
// Whether the main window's interface language is the named one.
bool LanguageIs(const char* name);

}  // namespace limnara
