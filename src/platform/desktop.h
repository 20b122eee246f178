#pragma once
// The desktop around the program: the documents folder, web pages, the wallpaper, the
// progress shown on the program's launcher, and the user's locale.
#include <QLocale>
#include <QString>

namespace limnara {

QString DocumentsFolder();
// Opens the page in the user's browser; false when the desktop has no way to.
bool OpenWebPage(const QString& url);

// Sets the picture file as the desktop background through GSettings. On a desktop without
// that setting it returns false with a sentence for the user in *error.
bool SetDesktopWallpaper(const QString& pictureFile, QString* error);

// Progress on the launcher entry of docks and task bars that listen for it on D-Bus.
bool TaskbarProgressAvailable();
// 0..100 shows the bar; a negative value hides it.
void SetTaskbarProgress(int percent);

// The user's locale as the locale identifier the language choice is made from (1033 for
// American English, 1036 for French, ...).
int LocaleIdFor(const QLocale& locale);
int UserLocaleId();

}  // namespace limnara
