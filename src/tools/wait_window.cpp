#include "tools/wait_window.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

#include "drawing/main_window_host.h"
#include "drawing/program_windows.h"
#include "platform/event_loop.h"
#include "platform/timer.h"
#include "platform/window_helpers.h"

namespace limnara {

namespace {
// How often a wait looks; the loop sleeps in between, so no core is kept busy.
constexpr int kLookMs = 10;
}  // namespace

TForm15* Form15 = nullptr;

TForm15::TForm15(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form15"));
  setWindowFlag(Qt::FramelessWindowHint, true);
  resize(52, 65);
  move(-100, 0);
  // It takes the keys (Esc) while it waits, also where the compositor shows it in sight.
  KeepUpWhenUnseen(this);
  Timer1 = new TTimer(this);
  Timer1->OnTimer = [this] {
    if ((done_ && done_()) || TickCount() >= deadline_) {
      Timer1->SetInterval(0);
      done(127);
    }
  };
}

bool TForm15::WaitUntil(const std::function<bool()>& done, int capMs) {
  if (done()) return true;
  done_ = done;
  deadline_ = TickCount() + capMs;
  SetOpacity(this, 0);
  Timer1->SetInterval(kLookMs);
  exec();
  Timer1->SetInterval(0);
  done_ = {};
  return done();
}

void TForm15::keyPressEvent(QKeyEvent* event) {
  // Esc asks whether to stop, as in the main window, though this window has the focus.
  if (event->key() == Qt::Key_Escape) {
    if (MainForm) Guarded([] { MainForm->EscapeKey(); });
    return;
  }
  QDialog::keyPressEvent(event);
}

bool RunHasEnded() {
  const TTimer* timer = RunTimer();
  return !(timer && timer->Active()) && !(MainForm && MainForm->Running);
}

bool WaitInLoop(const std::function<bool()>& done, int capMs) {
  if (done()) return true;
  QEventLoop loop;
  QTimer look;
  look.setInterval(kLookMs);
  const std::int64_t deadline = TickCount() + capMs;
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (done() || TickCount() >= deadline) loop.quit();
  });
  look.start();
  loop.exec();
  return done();
}

}  // namespace limnara
