/*
 * Gives the tests a private desktop, a virtual X server with a window manager, and acts on it as a
 * person would. Input goes in through the XTEST extension, and the state of the windows is read
 * back from the server rather than from Qt. StartDesktop must have succeeded before either is
 * done, since both use the one connection it opens; StopDesktop closes it and ends both processes.
 * The waits run an event loop, so the program's own events are handled meanwhile.
 */
#include "desktop/x_desktop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTimer>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace limnara::desktop {

namespace {
pid_t serverPid = 0;
pid_t managerPid = 0;
Display* display = nullptr;

// Starts a program that dies with this one.
pid_t Spawn(const std::vector<std::string>& args, int keepFd = -1) {
  // Taken before the fork: if the parent ends before prctl takes effect no signal will come, and
  // the child notices by its changed parent and exits.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(1);
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  if (!qEnvironmentVariableIsSet("LIMNARA_DESKTOP_VERBOSE")) dup2(null, 2);
  // Keeps the child from inheriting descriptors such as the open X connection; only the pipe end
  // the server reports on is spared.
  for (int fd = 3; fd < 256; ++fd)
    if (fd != keepFd) close(fd);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

Atom AtomNamed(const char* name) { return XInternAtom(display, name, False); }

// Reads window ids, atoms or numbers alike, and gives an empty list when the property is missing
// or not of 32-bit items. Xlib hands such items over as longs even where a long has 64 bits.
std::vector<unsigned long> WindowListProperty(Window window, const char* name) {
  std::vector<unsigned long> list;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, AtomNamed(name), 0, 4096, False, AnyPropertyType, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    if (format == 32) {
      const auto* items = reinterpret_cast<const unsigned long*>(data);
      list.assign(items, items + count);
    }
    XFree(data);
  }
  return list;
}

bool ManagerRuns() {
  const auto check = WindowListProperty(DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK");
  return !check.empty() && !WindowListProperty(DefaultRootWindow(display), "_NET_SUPPORTED").empty();
}

// XSync returns once the server has handled every request sent, but the window manager and the
// program may still have to react.
void Flush() {
  XFlush(display);
  XSync(display, False);
}
}  // namespace

// On failure it returns at once with a message, and what it has started by then is left for
// StopDesktop to end.
bool StartDesktop(QString* error) {
  int fds[2];
  if (pipe(fds) != 0) {
    *error = QStringLiteral("no pipe");
    return false;
  }
  serverPid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                     "tcp", "-noreset"},
                    fds[1]);
  // With the parent's copy of the write end closed, a server that dies ends the read loop below
  // instead of leaving it blocked.
  close(fds[1]);
  std::string number;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    *error = QStringLiteral("the X server did not start");
    return false;
  }
  const std::string name = ":" + number;
  // Set before the window manager is spawned, which finds its display through the inherited
  // environment.
  qputenv("DISPLAY", QByteArray::fromStdString(name));
  display = XOpenDisplay(name.c_str());
  if (!display) {
    *error = QStringLiteral("cannot open display %1").arg(QString::fromStdString(name));
    return false;
  }
  int event = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event, &errorBase, &major, &minor)) {
    *error = QStringLiteral("the X server has no XTEST");
    return false;
  }
  managerPid = Spawn({"openbox", "--sm-disable"});
  QElapsedTimer clock;
  clock.start();
  while (!ManagerRuns()) {
    if (clock.elapsed() > 20000) {
      *error = QStringLiteral("the window manager did not start");
      return false;
    }
    QThread::msleep(20);
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  return true;
}

void StopDesktop() {
  if (display) XCloseDisplay(display);
  display = nullptr;
  // The manager goes first, while its server still runs. A pid of 0 or -1, never started or failed
  // to fork, is skipped, as kill would take it for a group of processes.
  for (pid_t* pid : {&managerPid, &serverPid}) {
    if (*pid <= 0) continue;
    kill(*pid, SIGTERM);
    waitpid(*pid, nullptr, 0);
    *pid = 0;
  }
}

void MovePointer(QPoint global) {
  XTestFakeMotionEvent(display, -1, global.x(), global.y(), CurrentTime);
  Flush();
}

void PressButton(QPoint global, int button) {
  MovePointer(global);
  XTestFakeButtonEvent(display, static_cast<unsigned>(button), True, CurrentTime);
  Flush();
}

void ReleaseButton(QPoint global, int button) {
  MovePointer(global);
  XTestFakeButtonEvent(display, static_cast<unsigned>(button), False, CurrentTime);
  Flush();
}

void Click(QPoint global, int button) {
  PressButton(global, button);
  ReleaseButton(global, button);
}

void Click(QWidget* widget, QPoint local, int button) { Click(widget->mapToGlobal(local), button); }
void ClickCentre(QWidget* widget, int button) { Click(widget, widget->rect().center(), button); }

void ClickInPlace(int button) {
  XTestFakeButtonEvent(display, static_cast<unsigned>(button), True, CurrentTime);
  XTestFakeButtonEvent(display, static_cast<unsigned>(button), False, CurrentTime);
  Flush();
}

void DoubleClick(QPoint global) {
  MovePointer(global);
  // The program handles the first click before the second comes, as it would under a
  // person's hand: whatever the first click shows or hides is there for the second.
  const int gap = QGuiApplication::styleHints()->mouseDoubleClickInterval() / 3;
  ClickInPlace();
  // Runs the event loop rather than sleeping, so the first click is handled here; a third of the
  // interval, 133 ms of 400, leaves the pair a double click.
  Pause(gap);
  ClickInPlace();
}

// Shift is never pressed, so the keysym must be one its key gives unshifted: "B" would type b.
// Modifiers go down before the key and come up after it.
void Key(const char* keysym, bool alt, bool control) {
  const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym));
  const KeyCode altCode = XKeysymToKeycode(display, XK_Alt_L);
  const KeyCode controlCode = XKeysymToKeycode(display, XK_Control_L);
  if (alt) XTestFakeKeyEvent(display, altCode, True, CurrentTime);
  if (control) XTestFakeKeyEvent(display, controlCode, True, CurrentTime);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  if (control) XTestFakeKeyEvent(display, controlCode, False, CurrentTime);
  if (alt) XTestFakeKeyEvent(display, altCode, False, CurrentTime);
  Flush();
}

std::vector<unsigned long> Stacking() {
  Flush();
  return WindowListProperty(DefaultRootWindow(display), "_NET_CLIENT_LIST_STACKING");
}

unsigned long ActiveWindow() {
  Flush();
  const auto active = WindowListProperty(DefaultRootWindow(display), "_NET_ACTIVE_WINDOW");
  return active.empty() ? 0 : active.front();
}

unsigned long WindowId(const QWidget* window) {
  return window && window->windowHandle() ? static_cast<unsigned long>(window->windowHandle()->winId()) : 0;
}

// Adds the manager's borders, given as left, right, top, bottom, to the client area: 400x300 at
// 101,120 with extents 1,1,20,5 gives 402x325 at 100,100. Without extents it is the client area
// itself.
QRect FrameRect(const QWidget* window) {
  const Window id = WindowId(window);
  if (!id) return {};
  Flush();
  int x = 0, y = 0;
  Window child = 0;
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, id, &attributes);
  // The manager may put the window inside a frame of its own, which makes the position in its
  // attributes relative to that frame; translating its corner gives the place on the screen.
  XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  long extents[4] = {0, 0, 0, 0};
  const auto frame = WindowListProperty(id, "_NET_FRAME_EXTENTS");
  for (size_t i = 0; i < frame.size() && i < 4; ++i) extents[i] = static_cast<long>(frame[i]);
  return QRect(x - static_cast<int>(extents[0]), y - static_cast<int>(extents[2]),
               attributes.width + static_cast<int>(extents[0] + extents[1]),
               attributes.height + static_cast<int>(extents[2] + extents[3]));
}

std::vector<std::string> AllowedActions(const QWidget* window) {
  Flush();
  std::vector<std::string> names;
  for (unsigned long atom : WindowListProperty(WindowId(window), "_NET_WM_ALLOWED_ACTIONS")) {
    char* name = XGetAtomName(display, static_cast<Atom>(atom));
    if (!name) continue;
    names.emplace_back(name);
    XFree(name);
  }
  return names;
}

bool FixedSizeHints(const QWidget* window) {
  Flush();
  XSizeHints hints{};
  long supplied = 0;
  if (!XGetWMNormalHints(display, WindowId(window), &hints, &supplied)) return false;
  return (hints.flags & PMinSize) && (hints.flags & PMaxSize) && hints.min_width == hints.max_width &&
         hints.min_height == hints.max_height;
}

QString ServerTitle(const QWidget* window) {
  Flush();
  for (const char* property : {"_NET_WM_NAME", "WM_NAME"}) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, WindowId(window), AtomNamed(property), 0, 1024, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) != Success)
      continue;
    if (type == None || !data) {
      if (data) XFree(data);
      continue;
    }
    const QString title = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(count));
    XFree(data);
    // An empty _NET_WM_NAME is an answer too and ends the search; WM_NAME is tried only when the
    // first is missing or not in bytes.
    if (format == 8) return title;
  }
  return {};
}

void ClickCloseBox(const QWidget* window) {
  const QRect frame = FrameRect(window);
  const auto extents = WindowListProperty(WindowId(window), "_NET_FRAME_EXTENTS");
  // The close button is taken to be a square at the title bar's right end: title height 20, frame
  // right 501 and top 100 put the click at 489,110.
  const int title = extents.size() == 4 ? static_cast<int>(extents[2]) : 20;
  Click(QPoint(frame.right() - title / 2 - 2, frame.top() + title / 2));
}

void Iconify(const QWidget* window) {
  XIconifyWindow(display, WindowId(window), DefaultScreen(display));
  Flush();
}

namespace {
// A loop that waits, as the program's own do, so that the idle work runs too.
void WaitInLoop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}
}  // namespace

bool WaitUntil(const std::function<bool()>& condition, int ms) {
  QElapsedTimer clock;
  clock.start();
  // The condition is tested before any waiting, and the time is checked only between rounds, so a
  // slow condition or event handler can overrun ms.
  while (!condition()) {
    if (clock.elapsed() > ms) return false;
    WaitInLoop(10);
  }
  return true;
}

void Pause(int ms) { WaitInLoop(ms); }

}  // namespace limnara::desktop
