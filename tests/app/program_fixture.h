#pragma once
// The program started once for the window tests, with message boxes answered and recorded
// instead of shown.
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include "app/main_window.h"
#include "app/main_window_widgets.h"
#include "platform/settings_file.h"
#include "app/startup.h"
#include "platform/dialogs.h"

namespace limnara::testing {

inline QStringList& ShownMessages() {
  static QStringList messages;
  return messages;
}

inline MsgResult& NextAnswer() {
  static MsgResult answer = MsgResult::Ok;
  return answer;
}

inline void AnswerBoxes() {
  SetMessageBoxAnswerer([](const MessageBoxRequest& r) {
    ShownMessages() << r.text;
    return NextAnswer();
  });
  SetTerminateHandler([] {});
}

// Lets the main loop wait once, which runs the idle work.
inline void LetLoopWait() {
  QEventLoop loop;
  QTimer::singleShot(0, &loop, &QEventLoop::quit);
  loop.exec();
}

// Starts the program (first idle included) unless it runs already.
inline void EnsureProgramStarted(const QStringList& parameters = {}) {
  if (Form1) return;
  AnswerBoxes();
  QFile::remove(SettingsFilePath());
  StartProgram(parameters);
  LetLoopWait();
}

inline void RestartProgram(const QStringList& parameters = {}) {
  ShutDownProgram();
  EnsureProgramStarted(parameters);
}

// Counts the paints of the two panes while it lives.
class PanePaints : public QObject {
 public:
  PanePaints() {
    Form1->PaintBox1()->installEventFilter(this);
    Form1->PaintBox2()->installEventFilter(this);
  }
  ~PanePaints() override {
    Form1->PaintBox1()->removeEventFilter(this);
    Form1->PaintBox2()->removeEventFilter(this);
  }
  int source = 0, result = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++(watched == Form1->PaintBox1() ? source : result);
    return false;
  }
};

}  // namespace limnara::testing
