#pragma once
// Window manners the program relies on: staying on top (and stepping back for a top-most
// box), opacity, the program's screen cursors.
#include <QColor>
#include <QCursor>

class QWidget;

namespace limnara {

// Stay-on-top is re-asserted each time such a window is shown; the flag change keeps the
// window's visibility as it was.
void SetStayOnTop(QWidget* window, bool onTop);
bool StaysOnTop(const QWidget* window);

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

// Opacity from 0 (invisible) to 255 (opaque), as alpha blending is set.
void SetOpacity(QWidget* window, int alpha);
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
