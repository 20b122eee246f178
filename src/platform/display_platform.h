#pragma once
// Which of Qt's window-system plugins the program starts on, decided before the application
// object exists. The windows are built around what an X11 window manager allows (placed
// windows, stay-on-top tool windows, a thumbnail docked to a corner), so a Wayland session
// that has an X server beside it (XWayland) runs the program there; a user's own
// QT_QPA_PLATFORM always wins.
#include <QByteArray>
#include <QString>

namespace limnara {

struct DisplaySession {
  QByteArray askedPlatform;   // QT_QPA_PLATFORM
  QByteArray x11Display;      // DISPLAY
  QByteArray waylandDisplay;  // WAYLAND_DISPLAY
  QByteArray sessionType;     // XDG_SESSION_TYPE
  bool waylandPluginInstalled = false;
};

struct DisplayChoice {
  QByteArray platform;  // the plugin to ask for; empty leaves the choice to Qt
  QString refusal;      // not empty: no window can be opened, and this says why
};

DisplayChoice ChooseDisplayPlatform(const DisplaySession& session);
DisplaySession CurrentDisplaySession();

// Applies the choice to this process's environment. Without a display it prints the refusal on
// standard error and returns false; the program then ends with a non-zero exit.
bool PrepareDisplayPlatform();

// Around the making of the application object: when Qt cannot open the display after all (a
// DISPLAY that answers nobody, a compositor that went away), the program ends with Qt's reason,
// a sentence of its own and exit code 1, instead of aborting with a core dump.
void BeginOpeningDisplay();
void EndOpeningDisplay();

}  // namespace limnara
