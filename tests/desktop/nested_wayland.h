#pragma once
// A Wayland session on the test's X server: Debian's weston with its X11 backend, its screen a
// window on that server (a click there is a click on the compositor's screen, which weston
// passes on), with XWayland beside it; and the program started on it in a process of its own, with
// a probe to ask (see program_probe.h).
#include <QByteArray>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace limnara::desktop {

// A window as the compositor shows it.
struct CompositorView {
  QString title;
  QRect rect;  // its surface on the compositor's screen, decorations and shadows included
};

class NestedWayland {
 public:
  ~NestedWayland();
  // Empty when weston runs; else why not. *missing says that what it needs is not installed,
  // the one reason to skip rather than fail.
  QString Start(bool* missing);
  QString Log() const;

  const QString& WaylandSocket() const { return socket_; }
  QString RuntimeDir() const { return runtime_.path(); }
  // The X display of XWayland.
  const QString& XDisplay() const { return xDisplay_; }

  // The compositor's windows, the topmost first.
  std::vector<CompositorView> Views() const;
  // The window of that title; an empty rect when it is not shown.
  CompositorView View(const QString& title) const;
  // Whether the first of two titled windows lies above the second.
  bool Over(const QString& upper, const QString& lower) const;
  // A click on the compositor's screen, sent through the test's X server.
  void Click(QPoint at) const;

 private:
  QString Debug(const char* scope) const;

  QTemporaryDir runtime_;
  QString socket_, xDisplay_, logFile_;
  std::unique_ptr<QProcess> weston_;
  unsigned long screenWindow_ = 0;  // on the test's X server
};

// The program on the session, with its probe.
class ProbedProgram {
 public:
  ~ProbedProgram();
  // extra is added to the session's environment ("NAME=value"); false when the program did not
  // come up (its error output is in Errors()).
  bool Start(const NestedWayland& session, const QStringList& extra, const QStringList& arguments);
  // Asks the probe; returns the words of its answer after the command's name (empty on none).
  QList<QByteArray> Ask(const QByteArray& command, int ms = 30000);
  // Ends the program through the probe; says whether it ended by itself with exit code 0.
  bool Quit();
  const QByteArray& Errors();

 private:
  bool WaitForLine(const QByteArray& prefix, QByteArray* line, int ms);

  std::unique_ptr<QProcess> process_;
  QByteArray output_, errors_;
  QTemporaryDir config_;
};

// An X server asked directly: XWayland, or the test's own.
class XServer {
 public:
  explicit XServer(const QString& name);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  bool Open() const { return display_ != nullptr; }
  bool Viewable(unsigned long window) const;
  // The window's client area on the server's screen; empty when it is not shown.
  QRect Client(unsigned long window) const;

 private:
  void* display_;
};

// The window as the probe describes it.
struct ProbedWindow {
  QByteArray name;  // the probe's
  bool shown = false;
  bool offScreen = false;
  unsigned long id = 0;
  QRect frame;     // as the program believes
  QPoint margins;  // the frame's left and top
  QString title;
};
ProbedWindow AskWindow(ProbedProgram& program, const QByteArray& name);

}  // namespace limnara::desktop
