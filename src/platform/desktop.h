#pragma once
// The desktop around the program: the documents folder, web pages, the wallpaper, the
// progress shown on the program's launcher, and the user's locale.
#include <QLocale>
#include <QString>

namespace limnara {

// The user's documents folder.
QString DocumentsFolder();
// A file in it, for writing: the folder is made when it is missing, as the desktop's own
// programs do.
QString DocumentsFile(const QString& fileName);

// Opens the page in the user's browser. When the desktop has no way to, a box says so and gives
// the address to copy (it is also put on the clipboard); the answer is then false.
bool OpenWebPage(const QString& url);

// The desktops whose background the program knows how to set, told apart by the
// XDG_CURRENT_DESKTOP list ("ubuntu:GNOME", "X-Cinnamon", "KDE", ...).
enum class DesktopKind { Unknown, Gnome, Cinnamon, Mate, Xfce, Plasma };
DesktopKind DesktopFromList(const QString& xdgCurrentDesktop);

// Sets the picture file as the background of the desktop the user runs, with that desktop's
// own interface, and reads the setting back. When the desktop is unknown, does not answer or
// keeps another picture, it returns false with a sentence for the user in *error that names
// the file, so that it can be set by hand.
bool SetDesktopWallpaper(const QString& pictureFile, QString* error);

// The installed desktop entry's id: the application's desktop file name, and the launcher
// entry the progress is shown on.
QString DesktopEntryId();

// Progress on the launcher entry of docks and task bars that listen for it on D-Bus.
bool TaskbarProgressAvailable();
// 0..100 shows the bar; a negative value hides it. A state the launcher already has is not
// sent again.
void SetTaskbarProgress(int percent);

// The user's locale as the locale identifier the language choice is made from (1033 for
// American English, 1036 for French, ...).
int LocaleIdFor(const QLocale& locale);
int UserLocaleId();

}  // namespace limnara
