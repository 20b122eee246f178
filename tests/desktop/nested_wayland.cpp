/*
 * Runs a Weston compositor as a window on the test's X display, starts this same test binary as a
 * client of it, and questions that client over its standard input and output. The compositor's log
 * and scene graph are read as text to learn when it is up and how its windows are stacked.
 * NestedWayland::Start has to succeed before ProbedProgram::Start, which copies the socket,
 * runtime folder and X display into the client's environment. Lines from the client gather in one
 * buffer until WaitForLine finds the one awaited.
 */
#include "desktop/nested_wayland.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <csignal>

#include "desktop/x_desktop.h"

// Last: its macros (None, Status, Bool, Above) would break Qt's headers.
// clang-format off
#include <X11/Xlib.h>
// clang-format on

namespace limnara::desktop {

namespace {
// The compositor and the program end with the test, also when it dies.
void EndWithParent() { prctl(PR_SET_PDEATHSIG, SIGTERM); }
}  // namespace

// Also ends a compositor whose Start gave up halfway, since weston_ is set before the first wait.
// It gets ten seconds to end by itself before it is killed.
NestedWayland::~NestedWayland() {
  if (!weston_) return;
  weston_->terminate();
  if (!weston_->waitForFinished(10000)) weston_->kill();
  weston_->waitForFinished(5000);
}

// Returns an empty string once the compositor is ready, else the reason. *missing is true only
// when a tool is not installed, which lets a caller tell that from a failed start.
QString NestedWayland::Start(bool* missing) {
  *missing = false;
  for (const char* tool : {"weston", "weston-debug", "Xwayland"}) {
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
      *missing = true;
      return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
    }
  }
  // A session's runtime folder is its user's alone (QTemporaryDir makes it so).
  if (!runtime_.isValid()) return QStringLiteral("no runtime folder: ") + runtime_.errorString();
  socket_ = QStringLiteral("limnara-%1").arg(getpid());
  logFile_ = runtime_.filePath(QStringLiteral("weston.log"));
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
  // Names inherited from the session the tests run in would point at that session's compositor.
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  environment.remove(QStringLiteral("WAYLAND_SOCKET"));
  weston_ = std::make_unique<QProcess>();
  weston_->setProcessEnvironment(environment);
  // Runs in the child between fork and exec. The kernel ties the death signal to the thread that
  // started the child, so that thread must outlive it.
  weston_->setChildProcessModifier(EndWithParent);
  weston_->setStandardOutputFile(QProcess::nullDevice());
  weston_->setStandardErrorFile(QProcess::nullDevice());
  // The pixman renderer needs no GL; the idle time would lock the screen after five minutes.
  // (Full screen, weston 10 keeps the screen of its default size in a larger window.)
  weston_->start(QStringLiteral("weston"),
                 {QStringLiteral("--backend=x11-backend.so"), QStringLiteral("--width=1200"),
                  QStringLiteral("--height=900"), QStringLiteral("--use-pixman"), QStringLiteral("--xwayland"),
                  QStringLiteral("--socket=") + socket_, QStringLiteral("--idle-time=0"), QStringLiteral("--no-config"),
                  QStringLiteral("--debug"), QStringLiteral("--log=") + logFile_});
  if (!weston_->waitForStarted(10000)) return QStringLiteral("weston did not start");
  // The groups take ":1" from "xserver listening on display :1" and the X window's id from "x11
  // output 1200x900, window id 4194306".
  const QRegularExpression xserver(QStringLiteral("xserver listening on display (:\\d+)"));
  const QRegularExpression output(QStringLiteral("x11 output \\d+x\\d+, window id (\\d+)"));
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    if (weston_->state() == QProcess::NotRunning) return QStringLiteral("weston ended:\n") + Log();
    // Checked once a round; a round may overrun it, as Debug can itself wait ten seconds.
    if (clock.elapsed() > 60000) return QStringLiteral("weston did not come up:\n") + Log();
    // The log is tried first, so that the weston-debug process is started only when both lines and
    // the socket are there.
    const QString log = Log();
    const QRegularExpressionMatch x = xserver.match(log);
    const QRegularExpressionMatch window = output.match(log);
    // Up once its shell has drawn the panel: until then a fade covers the screen.
    if (x.hasMatch() && window.hasMatch() && QFileInfo::exists(runtime_.filePath(socket_)) &&
        Debug("scene-graph").contains(QLatin1String("panel for output"))) {
      xDisplay_ = x.captured(1);
      screenWindow_ = window.captured(1).toULong();
      return {};
    }
    QThread::msleep(50);
  }
}

QString NestedWayland::Log() const {
  QFile file(logFile_);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A client still running after ten seconds is killed and what it had printed is returned. If it
// cannot start, the result is empty.
QString NestedWayland::Debug(const char* scope) const {
  QProcess client;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
  environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socket_);
  client.setProcessEnvironment(environment);
  client.start(QStringLiteral("weston-debug"), {QString::fromLatin1(scope)});
  if (!client.waitForFinished(10000)) client.kill();
  return QString::fromUtf8(client.readAllStandardOutput());
}

// Lists only views with a top-level title, the topmost first. A title can occur more than once,
// and a view without a position line keeps a null rectangle.
std::vector<CompositorView> NestedWayland::Views() const {
  // "View 0 (role xdg_toplevel, PID 12, surface ID 3, top-level window 'Title' of app, 0x55):"
  // then "position: (x, y) -> (x2, y2)"; layers and their views come the topmost first.
  static const QRegularExpression view(
      QStringLiteral("^\\s*View \\d+ \\(.*?, top-level window '(.*)'.*, 0x[0-9a-f]+\\):$"));
  static const QRegularExpression position(
      QStringLiteral("^\\s*position: \\((-?\\d+), (-?\\d+)\\) -> \\((-?\\d+), (-?\\d+)\\)"));
  std::vector<CompositorView> views;
  // True between a titled view's line and its position, so that the position of an untitled view
  // is not given to the titled one before it.
  bool wanted = false;
  for (const QString& line : Debug("scene-graph").split(QLatin1Char('\n'))) {
    if (const QRegularExpressionMatch m = view.match(line); m.hasMatch()) {
      views.push_back({m.captured(1), {}});
      wanted = true;
    } else if (const QRegularExpressionMatch p = position.match(line); p.hasMatch() && wanted) {
      // The printed end lies just outside the view, while QRect's corner is inside: (100, 50) ->
      // (300, 250) becomes 200 by 200, ending at (299, 249).
      views.back().rect = QRect(QPoint(p.captured(1).toInt(), p.captured(2).toInt()),
                                QPoint(p.captured(3).toInt() - 1, p.captured(4).toInt() - 1));
      wanted = false;
    } else if (line.contains(QLatin1String("View "))) {
      wanted = false;
    }
  }
  return views;
}

CompositorView NestedWayland::View(const QString& title) const {
  for (const CompositorView& v : Views())
    if (v.title == title) return v;
  return {};
}

// A smaller index is nearer the top. False also when either title is absent, so it does not prove
// the opposite order.
bool NestedWayland::Over(const QString& upper, const QString& lower) const {
  const std::vector<CompositorView> views = Views();
  int up = -1, low = -1;
  for (int i = 0; i < static_cast<int>(views.size()); ++i) {
    if (up < 0 && views[i].title == upper) up = i;
    if (low < 0 && views[i].title == lower) low = i;
  }
  return up >= 0 && low >= 0 && up < low;
}

// The point counts from the top left of the compositor's screen. With that at (300, 200) and a
// point of (10, 20), the pointer goes to (299, 199), then (311, 221), and clicks at (310, 220).
void NestedWayland::Click(QPoint at) const {
  // Where the window manager of the test's X server has put the compositor's screen.
  const QPoint origin = XServer(qEnvironmentVariable("DISPLAY")).Client(screenWindow_).topLeft();
  // Weston follows the pointer from the moment it enters its window: the pointer comes in from
  // outside, and moves once more inside, before the click.
  MovePointer(origin - QPoint(1, 1));
  Pause(50);
  MovePointer(origin + at + QPoint(1, 1));
  Pause(50);
  // Qualified, because the plain name would call this method again without end.
  desktop::Click(origin + at);
}

ProbedProgram::~ProbedProgram() {
  if (!process_ || process_->state() == QProcess::NotRunning) return;
  process_->kill();
  process_->waitForFinished(10000);
}

// True once the program has printed "probe ready". The extra settings go in last and so override
// those made here.
bool ProbedProgram::Start(const NestedWayland& session, const QStringList& extra, const QStringList& arguments) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The test's own choice of platform is not the user's.
  environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
  // libwayland would take this inherited connection before WAYLAND_DISPLAY.
  environment.remove(QStringLiteral("WAYLAND_SOCKET"));
  environment.insert(QStringLiteral("DISPLAY"), session.XDisplay());
  environment.insert(QStringLiteral("WAYLAND_DISPLAY"), session.WaylandSocket());
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), session.RuntimeDir());
  environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
  // Split at the first equals sign only: "A=b=c" sets A to "b=c".
  for (const QString& pair : extra)
    environment.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
  process_ = std::make_unique<QProcess>();
  process_->setProcessEnvironment(environment);
  process_->setChildProcessModifier(EndWithParent);
  process_->start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--as-program")} + arguments);
  QByteArray ready;
  return process_->waitForStarted(10000) && WaitForLine("probe ready", &ready, 90000);
}

// The prefix must be the whole line or be followed by a space. Lines that do not match stay
// buffered until a later match is taken, which drops everything before it too.
bool ProbedProgram::WaitForLine(const QByteArray& prefix, QByteArray* line, int ms) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    output_ += process_->readAllStandardOutput();
    errors_ += process_->readAllStandardError();
    for (int start = 0, end = output_.indexOf('\n'); end >= 0; start = end + 1, end = output_.indexOf('\n', start)) {
      const QByteArray candidate = output_.mid(start, end - start);
      if (candidate == prefix || candidate.startsWith(prefix + ' ')) {
        *line = candidate;
        output_.remove(0, end + 1);
        return true;
      }
    }
    // Comes after the scan, so a line printed just before the program ended is still found.
    if (process_->state() == QProcess::NotRunning || clock.elapsed() > ms) return false;
    // Takes in output and notices the exit without an event loop; an unfinished line waits for the
    // next round.
    process_->waitForReadyRead(50);
  }
}

// "window Main" waits for "probe window ..." and returns the words after those two. An empty list
// means no answer in time, or one without values.
QList<QByteArray> ProbedProgram::Ask(const QByteArray& command, int ms) {
  process_->write(command + '\n');
  process_->waitForBytesWritten(5000);
  const QByteArray word = command.left(command.indexOf(' ') < 0 ? command.size() : command.indexOf(' '));
  QByteArray line;
  if (!WaitForLine("probe " + word, &line, ms)) return {};
  QList<QByteArray> words = line.split(' ');
  words.erase(words.begin(), words.begin() + 2);
  return words;
}

// Needs a started program. Succeeds only on a normal exit with code 0 within a minute.
bool ProbedProgram::Quit() {
  process_->write("quit\n");
  process_->closeWriteChannel();
  const bool ended = process_->waitForFinished(60000);
  errors_ += process_->readAllStandardError();
  return ended && process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0;
}

const QByteArray& ProbedProgram::Errors() {
  if (process_) errors_ += process_->readAllStandardError();
  return errors_;
}

// With fewer than ten words only the name is filled in. The title is everything from the eleventh
// word on, joined again because it may hold spaces.
ProbedWindow AskWindow(ProbedProgram& program, const QByteArray& name) {
  const QList<QByteArray> words = program.Ask("window " + name);
  ProbedWindow w;
  w.name = name;
  if (words.size() < 10) return w;
  w.shown = words[1] == "1";
  w.offScreen = words[2] == "1";
  w.id = words[3].toULong();
  w.frame = QRect(words[4].toInt(), words[5].toInt(), words[6].toInt(), words[7].toInt());
  w.margins = QPoint(words[8].toInt(), words[9].toInt());
  w.title = QString::fromUtf8(words.mid(10).join(' '));
  return w;
}

}  // namespace limnara::desktop

namespace limnara::desktop {

XServer::XServer(const QString& name) : display_(XOpenDisplay(name.toLocal8Bit().constData())) {}

XServer::~XServer() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

// Viewable means mapped along with its ancestors, though other windows may cover it. The id must
// name an existing window, as Xlib's default error handler ends the process otherwise.
bool XServer::Viewable(unsigned long window) const {
  XWindowAttributes attributes{};
  return display_ && window && XGetWindowAttributes(static_cast<Display*>(display_), window, &attributes) &&
         attributes.map_state == IsViewable;
}

// The attributes give a position relative to the parent, which may be the window manager's frame,
// so the corner is translated to the root: (4, 24) inside a frame at (100, 100) gives (104, 124).
// Null if the window is not viewable or the display did not open.
QRect XServer::Client(unsigned long window) const {
  auto* display = static_cast<Display*>(display_);
  XWindowAttributes attributes{};
  if (!Viewable(window) || !XGetWindowAttributes(display, window, &attributes)) return {};
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return QRect(x, y, attributes.width, attributes.height);
}

}  // namespace limnara::desktop
