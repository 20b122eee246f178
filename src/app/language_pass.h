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
// script. Each window writes its own texts (its ApplyLanguageTable); the main window's
// Language chooses the special cases (reading direction, the style names, the OK buttons, the
// Korean credit).
void ApplyLanguageTable(const LanguageTable& table);

}  // namespace limnara
