/*
 * Runs the program inside the test executable with a small command server beside it, so that
 * another process can ask about its windows and steer them. RunProgramWithProbe sets a flag and
 * hands over to the program; StartProbe, called while the application object is built, sees the
 * flag, writes the settings and creates the Probe. From then on the work is done from the event
 * loop: a notifier on standard input wakes Read, which cuts the bytes into lines, and Handle looks
 * up the window by name and answers through Reply.
 */
#include "desktop/program_probe.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "app/main_window.h"
#include "app/startup.h"
#include "drawing/drawing_parameters_window.h"
#include "platform/dialogs.h"
#include "platform/settings_file.h"
#include "platform/window_helpers.h"

namespace limnara::desktop {
namespace {

bool probing = false;

void Reply(const QByteArray& line) {
  // The prefix tells an answer from whatever else the program prints; without the flush it would
  // stay in the buffer when standard output is a pipe.
  std::fprintf(stdout, "probe %s\n", line.constData());
  std::fflush(stdout);
}

QWidget* WindowNamed(const QByteArray& name) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // "box" matches a message box only while it is visible; other names match the object name of a
    // hidden window too.
    if (name == "box" ? qobject_cast<QMessageBox*>(w) && w->isVisible() : w->objectName().toUtf8() == name) return w;
  }
  return nullptr;
}

// A point of the window, in its client area: "draw" (the drawing-parameters window's Draw!),
// "ok" (a box's first button), "status" (the main window's status line, where a click does
// nothing).
std::optional<QPoint> PointNamed(QWidget* window, const QByteArray& name) {
  QWidget* control = nullptr;
  if (name == "draw" && window == Form4) control = Form4->SpeedButton1;
  if (auto* box = qobject_cast<QMessageBox*>(window); box && name == "ok" && !box->buttons().isEmpty())
    control = box->buttons().first();
  if (control) return control->mapTo(window, control->rect().center());
  // Four pixels above the bottom edge, half way across: a client area of 900 by 640 gives (450,
  // 636).
  if (name == "status" && window == Form1) return QPoint(window->width() / 2, window->height() - 4);
  return std::nullopt;
}

// Counts the button presses from the window system that reach a window's widgets.
class ClickCounter : public QObject {
 public:
  std::map<QWidget*, int> presses;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // Presses synthesized inside the program are not spontaneous and so not counted, nor is the
    // delivery to the QWindow that comes before the widget's.
    if (e->type() == QEvent::MouseButtonPress && e->spontaneous() && watched->isWidgetType())
      ++presses[static_cast<QWidget*>(watched)->window()];
    return false;
  }
};

class Probe : public QObject {
 public:
  Probe() : input_(STDIN_FILENO, QSocketNotifier::Read) {
    // The application object owns the probe and deletes it at its end.
    setParent(qApp);
    qApp->installEventFilter(&clicks_);
    connect(&input_, &QSocketNotifier::activated, this, [this] { Read(); });
    // Ready once the main window is up, at the first idle.
    auto* look = new QTimer(this);
    // Form1 may still be null at the first ticks; the timer stops before the reply, so "ready" is
    // sent once.
    connect(look, &QTimer::timeout, this, [look] {
      if (!Form1 || !Form1->StartupDone() || !Form1->isVisible()) return;
      look->stop();
      Reply("ready");
    });
    look->start(50);
  }

 private:
  // A read may end in the middle of a line, so the tail waits in pending_: "foc" and then
  // "us\nquit\n" are handled as "focus" and "quit".
  void Read() {
    char buffer[512];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      // The test is gone: so is the program.
      input_.setEnabled(false);
      QCoreApplication::exit(0);
      return;
    }
    pending_.append(buffer, static_cast<int>(n));
    for (int end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
      const QByteArray line = pending_.left(end).trimmed();
      // Taken out before it is handled, so that a Read entered again from a loop inside the
      // command does not find the same line.
      pending_.remove(0, end + 1);
      Handle(line);
    }
  }

  void Handle(const QByteArray& line) {
    const int space = line.indexOf(' ');
    const QByteArray word = space < 0 ? line : line.left(space);
    const QByteArray rest = space < 0 ? QByteArray() : line.mid(space + 1);
    if (word == "platform") {
      Reply("platform " + QGuiApplication::platformName().toUtf8());
    } else if (word == "window") {
      QWidget* w = WindowNamed(rest);
      // Nine zeros, one for each number of the full answer, so that the fields keep their places.
      if (!w) return Reply("window " + rest + " 0 0 0 0 0 0 0 0 0");
      const QRect frame = w->frameGeometry();
      const QMargins margins = w->windowHandle() ? w->windowHandle()->frameMargins() : QMargins();
      QByteArray answer = "window " + rest;
      for (qlonglong n :
           {qlonglong(w->isVisible()), qlonglong(TakenOffScreen(w)),
            w->windowHandle() ? qlonglong(w->windowHandle()->winId()) : 0, qlonglong(frame.x()), qlonglong(frame.y()),
            qlonglong(frame.width()), qlonglong(frame.height()), qlonglong(margins.left()), qlonglong(margins.top())})
        answer += " " + QByteArray::number(n);
      // The title goes last because it may contain spaces.
      Reply(answer + " " + w->windowTitle().toUtf8());
    } else if (word == "point") {
      const QList<QByteArray> parts = rest.split('.');
      QWidget* w = WindowNamed(parts.value(0));
      const std::optional<QPoint> point = w ? PointNamed(w, parts.value(1)) : std::nullopt;
      // Also the answer when the name has no dot, since value(1) is then empty.
      if (!point) return Reply("point none");
      Reply("point " + QByteArray::number(point->x()) + " " + QByteArray::number(point->y()));
    } else if (word == "close") {
      if (QWidget* w = WindowNamed(rest)) w->close();
      Reply("close");
    } else if (word == "focus") {
      QWindow* focus = QGuiApplication::focusWindow();
      Reply("focus " + (focus ? focus->title().toUtf8() : QByteArray()));
    } else if (word == "clicks") {
      QWidget* w = WindowNamed(rest);
      // The count runs from the program's start and is not reset by asking; the difference of two
      // answers gives the presses in between.
      Reply("clicks " + QByteArray::number(w ? clicks_.presses[w] : 0));
    } else if (word == "opacity") {
      const QList<QByteArray> parts = rest.split(' ');
      QWidget* w = WindowNamed(parts.value(0));
      if (w) SetOpacity(w, parts.value(1).toInt());
      Reply("opacity " + QByteArray::number(Opacity(w)));
    } else if (word == "box") {
      const QString text = QString::fromUtf8(rest);
      // Raised from the main loop, as a command raises one; the probe goes on answering
      // inside the box's own loop.
      QTimer::singleShot(0, qApp, [text] { ShowMessage(text); });
      // Goes out before the box opens, as the timer fires only once control is back in the event
      // loop.
      Reply("box");
    } else if (word == "quit") {
      QCoreApplication::exit(0);
    }
  }

  QSocketNotifier input_;
  QByteArray pending_;
  ClickCounter clicks_;
};

// Runs inside the application object's constructor, before the program starts.
void StartProbe() {
  // The startup function runs for any application object of this executable, also when no probe is
  // wanted.
  if (!probing) return;
  QCoreApplication::setApplicationName(QStringLiteral("Limnara"));
  SettingsValues values;
  values.Left = kProbeMainLeft;
  values.Top = kProbeMainTop;
  values.Width = kProbeMainWidth;
  values.Height = kProbeMainHeight;
  WriteSettingsFile(SettingsFilePath(), SettingsLines(values));
  new Probe;
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbe)

bool AsProgram(int argc, char** argv) { return argc > 1 && std::strcmp(argv[1], "--as-program") == 0; }

int RunProgramWithProbe(int argc, char** argv) {
  // Must be set before the application object exists, because StartProbe reads it in that
  // constructor.
  probing = true;
  std::vector<char*> args{argv[0]};
  // Leaves out argv[1], the switch: "test --as-program a.png" becomes "test a.png" with a count of
  // 2, taken before the closing null is added.
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  return RunLimnara(count, args.data());
}

}  // namespace limnara::desktop
