#include "platform/window_helpers.h"

#include <QApplication>
#include <QMainWindow>
#include <algorithm>
#include <QPointer>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QMargins>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <map>
#include <vector>

namespace limnara {

namespace {
int pauseDepth = 0;
std::vector<QPointer<QWidget>> lowered;
std::map<int, QCursor> screenCursors;
}  // namespace

void SetWindowFlagKeepingWindow(QWidget* window, Qt::WindowType flag, bool on) {
  if (!window || window->windowFlags().testFlag(flag) == on) return;
  Qt::WindowFlags flags = window->windowFlags();
  flags.setFlag(flag, on);
  if (QWindow* native = window->windowHandle()) {
    // A window that has its native window keeps it: a widget's new flags would make a new one
    // (hidden, at a place counted without its frame), and a modal window's loop would go on
    // over the old, hidden one, which takes every click and key of the program with it.
    window->overrideWindowFlags(flags);
    native->setFlags(flags);
  } else {
    window->setWindowFlags(flags);
  }
}

void SetStayOnTop(QWidget* window, bool onTop) {
  if (!window) return;
  SetWindowFlagKeepingWindow(window, Qt::WindowStaysOnTopHint, onTop);
  if (onTop && window->isVisible()) window->raise();
}

namespace {
QMargins FrameOf(const QWidget* window) {
  const QRect frame = window->frameGeometry(), client = window->geometry();
  const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                         frame.bottom() - client.bottom());
  // While the window manager still builds the frame, the toolkit may read it smaller than the
  // window: that is no frame yet.
  if (margins.left() < 0 || margins.top() < 0 || margins.right() < 0 || margins.bottom() < 0) return {};
  return margins;
}

// The frame the window manager gives the window: none without a title bar; its own when it
// is shown with one; else that of a shown window that has one.
QMargins ExpectedFrame(const QWidget* window) {
  if (window->windowFlags().testFlag(Qt::FramelessWindowHint)) return {};
  const QMargins own = FrameOf(window);
  if (window->isVisible() && !own.isNull()) return own;
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other == window || !other->isVisible() || other->windowFlags().testFlag(Qt::FramelessWindowHint)) continue;
    const QMargins frame = FrameOf(other);
    if (!frame.isNull()) return frame;
  }
  return own;
}

void CentreOnceFramed(QWidget* window, const QWidget* over, int looksLeft, QMargins lastLook, QMargins centredWith);
}  // namespace

QPoint WindowPlace(const QWidget* window) {
  if (!window) return {};
  const QMargins frame = ExpectedFrame(window);
  return window->geometry().topLeft() - QPoint(frame.left(), frame.top());
}

void PlaceWindow(QWidget* window, QPoint place) {
  if (!window) return;
  const QMargins frame = ExpectedFrame(window);
  // The client's rectangle: a move by the frame's corner counts a frame that a window not yet
  // shown does not know.
  window->setGeometry(QRect(place + QPoint(frame.left(), frame.top()), window->size()));
}

void CentreWindowOver(QWidget* window, const QWidget* over) {
  if (!window || !over) return;
  // Counted from the title bar and the left border only: they are the same before the window
  // is first shown (another window's stand in) and after, while the bottom border differs
  // between windows that can be resized and those that cannot.
  const QMargins frame = ExpectedFrame(window);
  const QSize outer = window->size() + QSize(2 * frame.left(), frame.top() + frame.left());
  const QRect target = over->frameGeometry();
  PlaceWindow(window, target.center() - QPoint(outer.width() / 2, outer.height() / 2));
  // A window shown for the first time learns its frame only once the window manager has put
  // it up; it is centred again then, as it will be at every later showing.
  if (FrameOf(window).isNull() && !window->windowFlags().testFlag(Qt::FramelessWindowHint))
    CentreOnceFramed(window, over, 20, {}, frame);
}

namespace {
// Looks at the window's frame every 150 ms for three seconds, a loaded machine's window manager
// taking its time, and centres the window again on each new frame once it has read the same at
// two looks in a row: while the window manager still puts the window into its frame, the
// toolkit may read a frame of the right size with the window in its corner (all the title bar's
// height below it), and the true one only a look later.
void CentreOnceFramed(QWidget* window, const QWidget* over, int looksLeft, QMargins lastLook, QMargins centredWith) {
  QPointer<QWidget> shown(window);
  QPointer<const QWidget> centre(over);
  QTimer::singleShot(150, window, [shown, centre, looksLeft, lastLook, centredWith] {
    if (!shown || !centre || !shown->isVisible()) return;
    const QMargins frame = FrameOf(shown);
    QMargins centred = centredWith;
    if (!frame.isNull() && frame == lastLook && frame != centredWith) {
      CentreWindowOver(shown, centre);
      centred = frame;
    }
    if (looksLeft > 1) CentreOnceFramed(shown, centre, looksLeft - 1, frame, centred);
  });
}
}  // namespace

namespace {
const char* const kPlaceProperty = "limnaraPlaceWhenHidden";

// Gives a window shown again the place of its client area when it was hidden: left to itself,
// the toolkit puts the client where the frame was, a title bar lower each time.
class PlaceKeeper : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type != QEvent::Hide && type != QEvent::Show && type != QEvent::Move) || !watched->isWidgetType())
      return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip ||
        w->windowType() == Qt::SplashScreen || w->windowType() == Qt::Desktop)
      return false;
    if (type == QEvent::Hide && !event->spontaneous()) {
      w->setProperty(kPlaceProperty, w->geometry().topLeft());
    } else if (type == QEvent::Move && !w->isVisible()) {
      // Placed anew while hidden: that place holds.
      w->setProperty(kPlaceProperty, QVariant());
    } else if (type == QEvent::Show && !event->spontaneous()) {
      const QVariant place = w->property(kPlaceProperty);
      if (place.isValid()) {
        w->setProperty(kPlaceProperty, QVariant());
        w->setGeometry(QRect(place.toPoint(), w->size()));
      }
    }
    return false;
  }
};
}  // namespace

void KeepWindowPlaces() {
  static PlaceKeeper* keeper = nullptr;
  if (keeper || !qApp) return;
  keeper = new PlaceKeeper;
  keeper->setParent(qApp);
  qApp->installEventFilter(keeper);
}

bool OnNativeWayland() {
  return qGuiApp && QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

namespace {
const char* const kOwnOwnerProperty = "limnaraOwnerChosen";

bool OnScreen(const QWidget* w) {
  return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isVisible();
}

// Whether making owner the window's parent would make the window its own ancestor.
bool Descends(const QWindow* owner, const QWindow* window) {
  for (const QWindow* w = owner; w; w = w->transientParent())
    if (w == window) return true;
  return false;
}

QWidget* OwnerFor(const QWidget* window) {
  QWidget* candidates[] = {QApplication::activeModalWidget(), QApplication::activeWindow(), nullptr};
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(w)) candidates[2] = w;
  for (QWidget* owner : candidates)
    if (owner && owner != window && OnScreen(owner) && owner->windowType() != Qt::Popup &&
        owner->windowType() != Qt::ToolTip && !Descends(owner->windowHandle(), window->windowHandle()))
      return owner;
  return nullptr;
}

// The compositor keeps a window above the window it is a child of and nothing else, so each
// window of the program is given one as it is shown: a box or window raised from another
// stays above it, and a click on the main window buries none of them.
class OwnerKeeper : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow() || w->parentWidget() || qobject_cast<QMainWindow*>(w) || !w->windowHandle()) return false;
    const Qt::WindowType type = w->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop) return false;
    // Qt's own choice (none, for a window without a parent widget) is replaced, and ours is
    // made again at each showing: the window that raises it may be another one each time.
    QWindow* native = w->windowHandle();
    if (native->transientParent() && !w->property(kOwnOwnerProperty).toBool()) return false;
    QWidget* owner = OwnerFor(w);
    native->setTransientParent(owner ? owner->windowHandle() : nullptr);
    w->setProperty(kOwnOwnerProperty, true);
    return false;
  }
};
}  // namespace

void KeepWindowsWithTheirOwners() {
  static OwnerKeeper* keeper = nullptr;
  if (keeper || !qApp || !OnNativeWayland()) return;
  keeper = new OwnerKeeper;
  keeper->setParent(qApp);
  qApp->installEventFilter(keeper);
}

namespace {
// XWayland names its screens so.
bool OnXWayland() {
  if (!qGuiApp) return false;
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen->name().startsWith(QLatin1String("XWAYLAND"))) return true;
  return false;
}
}  // namespace

void MakeWindowAhead(QWidget* window) {
  if (!window) return;
  if (OnNativeWayland() || OnXWayland()) {
    window->winId();
    return;
  }
  window->show();
  window->hide();
}

void SetOwnerWindow(QWidget* window, QWidget* owner) {
  if (!window) return;
  if (!owner) owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
  // The window manager reads whom a window belongs to when the window comes up.
  window->winId();
  QWindow* native = window->windowHandle();
  if (native && (!owner || owner->windowHandle())) native->setTransientParent(owner ? owner->windowHandle() : nullptr);
}

bool StaysOnTop(const QWidget* window) {
  return window && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void NormalizeTopMosts() {
  if (pauseDepth++ > 0) return;
  lowered.clear();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && StaysOnTop(w)) {
      lowered.emplace_back(w);
      SetStayOnTop(w, false);
    }
  }
}

void RestoreTopMosts() {
  if (pauseDepth == 0 || --pauseDepth > 0) return;
  for (const QPointer<QWidget>& w : lowered)
    if (w) SetStayOnTop(w, true);
  lowered.clear();
}

TopMostPause::TopMostPause(bool active) : active_(active) {
  if (active_) NormalizeTopMosts();
}
TopMostPause::~TopMostPause() {
  if (active_) RestoreTopMosts();
}

namespace {
const char* const kOpacityProperty = "limnaraOpacity";
const char* const kKeepUpProperty = "limnaraKeepUpWhenUnseen";
// The program fades a window to 0 or 1 to put it out of sight; below this no one sees it.
constexpr int kUnseenBelow = 16;

// Takes the show event of a window that comes back on the screen: for the program it was
// shown all along, and its handlers ran when it was.
class ShowEater : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Show; }
};

void KeepOffScreen(QWidget* window, bool off) {
  if (window->testAttribute(Qt::WA_DontShowOnScreen) == off) return;
  // A shown window leaves the screen at once and stays shown for the program.
  window->setAttribute(Qt::WA_DontShowOnScreen, off);
  if (off || !window->isVisible() || !window->windowHandle()) return;
  ShowEater eater;
  window->installEventFilter(&eater);
  window->windowHandle()->setVisible(true);
  window->removeEventFilter(&eater);
}
}  // namespace

void SetOpacity(QWidget* window, int alpha) {
  if (!window) return;
  alpha = std::clamp(alpha, 0, 255);
  if (!OnNativeWayland()) {
    window->setWindowOpacity(alpha / 255.0);
    return;
  }
  // Qt would warn at every call, and a window at 0 would stay in sight. Only a shown window
  // leaves the screen: one faded before it is shown comes up as it is (its fade-in may wait
  // for its first activation, which a window off the screen never gets).
  window->setProperty(kOpacityProperty, alpha);
  const bool unseen = alpha < kUnseenBelow;
  if ((!unseen || window->isVisible()) && !window->property(kKeepUpProperty).toBool()) KeepOffScreen(window, unseen);
}

int Opacity(const QWidget* window) {
  if (!window) return 255;
  const QVariant kept = window->property(kOpacityProperty);
  return kept.isValid() ? kept.toInt() : static_cast<int>(window->windowOpacity() * 255.0 + 0.5);
}

bool TakenOffScreen(const QWidget* window) { return window && window->testAttribute(Qt::WA_DontShowOnScreen); }

void KeepUpWhenUnseen(QWidget* window) {
  if (!window || !OnNativeWayland()) return;
  window->setAttribute(Qt::WA_TranslucentBackground, true);
  window->setProperty(kKeepUpProperty, true);
}

void SetScreenCursor(ScreenCursor which, const QCursor& cursor) { screenCursors[static_cast<int>(which)] = cursor; }
void ReleaseScreenCursor(ScreenCursor which) { screenCursors.erase(static_cast<int>(which)); }

QCursor CursorFor(ScreenCursor which) {
  auto it = screenCursors.find(static_cast<int>(which));
  if (it != screenCursors.end()) return it->second;
  return which == ScreenCursor::Hand ? QCursor(Qt::OpenHandCursor) : QCursor(Qt::ArrowCursor);
}

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

namespace {
int paintThreadHolds = 0;
int paintThreadsBefore = 0;
}  // namespace

QtPaintThreadsHeld::QtPaintThreadsHeld() {
  if (paintThreadHolds++ > 0) return;
  QThreadPool* pool = QThreadPool::globalInstance();
  paintThreadsBefore = pool->maxThreadCount();
  // One, not none: a pool allowed no thread would leave a paint waiting for its bands.
  pool->setMaxThreadCount(1);
}

QtPaintThreadsHeld::~QtPaintThreadsHeld() {
  if (--paintThreadHolds > 0) return;
  QThreadPool::globalInstance()->setMaxThreadCount(paintThreadsBefore);
}

void SetFixedLightBackground(QWidget* window, const QColor& background) {
  window->setAutoFillBackground(true);
  QPalette pal = window->palette();
  pal.setColor(QPalette::Window, background);
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    pal.setColor(group, QPalette::WindowText, Qt::black);
  pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
  window->setPalette(pal);
}

}  // namespace limnara
