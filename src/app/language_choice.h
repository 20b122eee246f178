#pragma once
// Which language the interface speaks: chosen from the user's locale on a first start and
// restored from the settings file afterwards.
#include <QString>
#include <QStringList>

namespace limnara {

// The 24 internal names, in the order of the language menu.
const QStringList& LanguageNames();
// The language's own name, as its command shows it.
QString LanguageCaption(const QString& name);
// The language a locale identifier chooses; "English" for any identifier not listed.
QString LanguageForLocaleId(int localeId);
// Stores the language of the user's locale in the main window's Language.
void DetectSystemLanguage();
// Applies the language the main window's Language names; a name that matches none of the
// 24 applies nothing.
void ApplySavedLanguage();

}  // namespace limnara
