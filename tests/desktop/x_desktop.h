#pragma once
// The desktop the window tests run on: an X server of their own with a window manager on it,
// input sent through the server as a person's would come, and what the window manager says
// about stacking, focus and frames read back from it.
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace limnara::desktop {

// Starts the X server and the window manager and points the program's display at them.
// Both end with the test program (also when it dies).
bool StartDesktop(QString* error);
void StopDesktop();

// Input through the server (XTEST): the pointer moves, then the button goes down and up.
void MovePointer(QPoint global);
void Click(QPoint global, int button = 1);
void Click(QWidget* widget, QPoint local, int button = 1);
void ClickCentre(QWidget* widget, int button = 1);
// Two clicks well within the double-click time, the program running between them.
void DoubleClick(QPoint global);
// A click where the pointer is, without moving it.
void ClickInPlace(int button = 1);
void PressButton(QPoint global, int button = 1);
void ReleaseButton(QPoint global, int button = 1);
// A key by its X name ("Escape", "Return", "F10", "F4", "a"); alt or control held with it.
void Key(const char* keysym, bool alt = false, bool control = false);

// The program's managed windows from bottom to top, as the window manager stacks them.
std::vector<unsigned long> Stacking();
// The window the manager gave the focus to.
unsigned long ActiveWindow();
// The window's outer rectangle on the screen, its frame included, as the server knows it.
QRect FrameRect(const QWidget* window);
unsigned long WindowId(const QWidget* window);
// The actions the window manager offers on the window (_NET_WM_ACTION_MAXIMIZE_HORZ and so on).
std::vector<std::string> AllowedActions(const QWidget* window);
// Whether the size hints the window gives the window manager hold it at one size.
bool FixedSizeHints(const QWidget* window);
// The title the window manager shows (_NET_WM_NAME, else WM_NAME).
QString ServerTitle(const QWidget* window);
// Clicks the close box the window manager draws at the right of the title bar.
void ClickCloseBox(const QWidget* window);
// Asks the window manager to minimise the window, as its title-bar button does.
void Iconify(const QWidget* window);

// Lets Qt handle what comes until the condition holds or ms pass; says whether it held.
bool WaitUntil(const std::function<bool()>& condition, int ms = 5000);
// Lets Qt handle events for ms milliseconds.
void Pause(int ms);

}  // namespace limnara::desktop
