#pragma once
// The program started once for the window tests, with message boxes answered and recorded
// instead of shown.
#include <QEventLoop>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include "app/main_window.h"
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

}  // namespace limnara::testing
