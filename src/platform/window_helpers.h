#pragma once
// Window manners the program relies on: staying on top (and stepping back for a top-most
// box), opacity, the program's screen cursors.
#include <QColor>
#include <QCursor>
#include <QPoint>
#include <Qt>

class QWidget;

namespace limnara {

// Stay-on-top is re-asserted each time such a window is shown; the change keeps the window's
// visibility and its native window as they were, also under the window's own modal loop.
void SetStayOnTop(QWidget* window, bool onTop);
// Sets or clears one window flag (stay on top, no frame) on the window as it stands, shown or
// not, without giving it a new native window.
void SetWindowFlagKeepingWindow(QWidget* window, Qt::WindowType flag, bool on);
bool StaysOnTop(const QWidget* window);

// A window's place is where its frame's top-left corner lies on the screen, as a person sees
// it. Saving and restoring go through these two, so that a window shown again, or given back
// its frame, comes back where it was: the window manager's frame is counted once, also while
// a window that was never shown does not know its frame yet (the frame of another shown
// window with a title bar stands in for it).
QPoint WindowPlace(const QWidget* window);
void PlaceWindow(QWidget* window, QPoint place);
// Centres the window, frame included, over another one's frame.
void CentreWindowOver(QWidget* window, const QWidget* over);
// From then on every window of the program shown again comes back to its place (unless it was
// placed anew while hidden). Installed once with the application object.
void KeepWindowPlaces();

// Whether the program runs on Qt's Wayland plugin: there the compositor places the windows,
// sets no window's opacity and keeps no window on top, except a child above its parent.
bool OnNativeWayland();
// There, from then on every window of the program without a parent of its own is
// shown as a child of the window that raised it (the modal or active window), else of the main
// window, so that the compositor keeps it above that window and brings it back with it.
// Installed once with the application object; nothing changes elsewhere.
void KeepWindowsWithTheirOwners();

// Gives a window its native window before it is first used, as showing and hiding it at once
// does on X11. Under a Wayland compositor the window is only made: through XWayland the pair
// races the compositor's X11 window manager (weston's maps the window after it was hidden, and
// an empty window stays on the screen).
void MakeWindowAhead(QWidget* window);

// Makes the window belong to owner for the window manager, which keeps a window above the one
// it belongs to (a window built under the main window and shown modally over another, say);
// a null owner gives it back to the window it was built under.
void SetOwnerWindow(QWidget* window, QWidget* owner);

// Lowers every visible stay-on-top window for a while (a message box or a long step that
// shows other windows) and raises them again; nested pauses restore at the last one's end.
void NormalizeTopMosts();
void RestoreTopMosts();
class TopMostPause {
 public:
  explicit TopMostPause(bool active = true);
  ~TopMostPause();
  TopMostPause(const TopMostPause&) = delete;
  TopMostPause& operator=(const TopMostPause&) = delete;

 private:
  bool active_;
};

// Opacity from 0 (invisible) to 255 (opaque), as alpha blending is set. Where the window system
// has no opacity the value is only kept, and a shown window faded out of sight leaves the screen
// for real (for the program it stays shown, and shown again it stays away) until it is faded in.
void SetOpacity(QWidget* window, int alpha);
// For a window that must stay up and take keys though no one is to see it (a wait's modal
// window): where opacity 0 cannot hide it, it gets a see-through background instead and stays
// on the screen when faded out. Called before the window is first shown.
void KeepUpWhenUnseen(QWidget* window);
// Whether the window was faded out and so taken off the screen (see SetOpacity).
bool TakenOffScreen(const QWidget* window);
// Gives a window a fixed light background, and dark text on it whatever the visual style's
// palette says, so that its captions stay readable in the dark styles.
void SetFixedLightBackground(QWidget* window, const QColor& background);
int Opacity(const QWidget* window);

// The program's screen cursors: 3 is the hand on the pictures, 2 the retouch brush.
enum class ScreenCursor { Default = 0, RetouchBrush = 2, Hand = 3 };
void SetScreenCursor(ScreenCursor which, const QCursor& cursor);
void ReleaseScreenCursor(ScreenCursor which);
QCursor CursorFor(ScreenCursor which);

// The hourglass while a command works, as an override for the whole application.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// While a run draws, Qt's painting hands its bands (the style's striped progress bar, a zoomed
// pane) to one thread of Qt's own pool at most: the run keeps every core busy, and a paint that
// woke several of those threads waited for each of them to get a core (a progress bar's paint
// took 0.4 ms of work and 3 to 4 ms of waiting on a loaded machine). Nested holds let go at the
// outermost one's end.
class QtPaintThreadsHeld {
 public:
  QtPaintThreadsHeld();
  ~QtPaintThreadsHeld();
  QtPaintThreadsHeld(const QtPaintThreadsHeld&) = delete;
  QtPaintThreadsHeld& operator=(const QtPaintThreadsHeld&) = delete;
};

}  // namespace limnara
