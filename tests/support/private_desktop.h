#pragma once
// The windows' tests never reach the desktop of the person running them: each test program gets
// a session bus of its own (with the settings services the desktop interfaces need, started on
// demand) and a print-service address of its own, on which a test may start a scheduler.
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <sys/types.h>
#include <vector>

namespace limnara::testing {

// A program started by a test; it ends with the test program, also when that one is killed.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { Stop(); }
  bool Start(const QStringList& arguments, const QString& standardOutput = QString());
  void Stop();
  bool Running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// Called by main before the application object exists: sets the folders and addresses and
// starts the bus. folder is the test program's own.
void IsolateFromTheDesktop(const QString& folder);
// Only the print-service address, in the folder given (the desktop tests, which have no bus).
void UsePrivatePrintService(const QString& folder);
void EndIsolation();

// Where the private print service listens (CUPS_SERVER), and the bus's address.
QString PrintServiceSocket();
QString SessionBusAddress();
// The test program's own folder, and the documents folder the program sees (not made until the
// program makes it).
QString PrivateFolder();
QString DocumentsFolderOfTests();

// A dock's view of the launcher entries: every progress update on the test's bus, from any
// program, while it exists.
class LauncherWatch : public QObject {
  Q_OBJECT
 public:
  struct Update {
    QString app;
    bool visible;
    double progress;
  };
  LauncherWatch();
  ~LauncherWatch() override;
  bool Listening() const { return listening_; }
  std::vector<Update> heard;

 private slots:
  void Hear(const QDBusMessage& message);

 private:
  bool listening_ = false;
};

}  // namespace limnara::testing
