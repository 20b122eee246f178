#include "desktop/script.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace limnara::desktop {

namespace {
// How long a failed script goes on answering the boxes the program opens.
constexpr qint64 kAnswerAfterFailureMs = 3000;

QElapsedTimer& Clock() {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  return clock;
}
}  // namespace

std::function<std::string()>& FailureNotes() {
  static std::function<std::string()> notes;
  return notes;
}

Script& Script::Then(std::function<void()> act) {
  state_->steps.push_back({std::move(act), {}, {}, 0});
  return *this;
}

Script& Script::WaitFor(QString what, std::function<bool()> condition, int ms) {
  state_->steps.push_back({{}, std::move(condition), std::move(what), ms});
  return *this;
}

Script& Script::Settle(int ms) {
  const qint64 start = -1;
  auto since = std::make_shared<qint64>(start);
  state_->steps.push_back({{}, [since, ms] {
                      if (*since < 0) *since = Clock().elapsed();
                      return Clock().elapsed() - *since >= ms;
                    },
                    QStringLiteral("a pause"), ms + 1000});
  return *this;
}

void Script::Tick(const std::shared_ptr<State>& state) {
  State& s = *state;
  if (s.done) return;
  // The next tick is armed first: a step that opens a modal window returns only when the
  // window closes, and the steps that answer it run from these ticks meanwhile.
  QTimer::singleShot(10, [state] { Tick(state); });
  if (s.failed) {
    // Whatever is still open is answered, so that every loop returns; and so is what the
    // program opens a little later still (the end of a run it was in), so the test ends.
    if (QWidget* modal = QApplication::activeModalWidget()) {
      s.waitingSince = -1;
      if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
      else
        modal->close();
    } else if (s.waitingSince < 0) {
      s.waitingSince = Clock().elapsed();
    } else if (Clock().elapsed() - s.waitingSince > kAnswerAfterFailureMs) {
      s.done = true;
    }
    return;
  }
  if (s.next >= s.steps.size()) {
    s.done = true;
    return;
  }
  Step& step = s.steps[s.next];
  if (step.act) {
    ++s.next;
    s.waitingSince = -1;
    auto act = step.act;
    act();
    return;
  }
  if (s.waitingSince < 0) s.waitingSince = Clock().elapsed();
  if (step.condition()) {
    ++s.next;
    s.waitingSince = -1;
  } else if (Clock().elapsed() - s.waitingSince > step.ms) {
    ADD_FAILURE() << "step " << s.next << ": waited in vain for " << step.what.toStdString()
                  << (FailureNotes() ? "\n" + FailureNotes()() : std::string());
    s.failed = true;
    s.waitingSince = -1;
  }
}

bool Script::Run() {
  QEventLoop loop;
  std::shared_ptr<State> state = state_;
  QTimer::singleShot(0, [state] { Tick(state); });
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, &loop, [state, &loop] {
    if (state->done) loop.quit();
  });
  watcher.start(10);
  loop.exec();
  return !state->failed;
}

}  // namespace limnara::desktop
