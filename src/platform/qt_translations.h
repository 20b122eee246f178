#pragma once
// Qt's own texts (the buttons of its boxes, its file, colour, font and print dialogs) in the
// interface language, from the translations Qt installs beside itself.
#include <QString>

namespace limnara {

// Switches Qt's texts to the interface language (the internal name: "English", "French", ...,
// "Hangul"). Where Qt has no translation for it they are English. The windows' reading
// direction stays as the program sets it, whatever the translation says.
void UseQtTranslations(const QString& language);

}  // namespace limnara
