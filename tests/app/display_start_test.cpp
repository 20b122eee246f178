// The program itself started where no window can open: it ends with a message and exit code
// 1, never with an abort and a core dump.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

namespace limnara {
namespace {

// Runs the built program as a child process with the display settings taken out of its
// environment, then looks at how it ended. StartWithout() adds back only the variables a case
// names and returns exit status, code and error output in an Ending.
struct Ending {
  QProcess::ExitStatus status;
  int code;
  QString errors;
};

Ending StartWithout(const QStringList& set) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
    environment.remove(QString::fromLatin1(name));
  // Wayland sockets are looked up in this directory, so a private one keeps the tester's own
  // session out of reach.
  const QString runtime = QStringLiteral(LIMNARA_TEST_TMP "/display-runtime");
  QDir().mkpath(runtime);
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  // Splits at the first equals sign: DISPLAY=:97 gives the name DISPLAY and the value :97.
  for (const QString& pair : set) environment.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(LIMNARA_PROGRAM), {});
  EXPECT_TRUE(program.waitForFinished(60000));
  return {program.exitStatus(), program.exitCode(), QString::fromLocal8Bit(program.readAllStandardError())};
}

TEST(DisplayStart, NoWindowSystemEndsWithAMessage) {
  const struct {
    const char* what;
    QStringList set;
    const char* says;
  } cases[] = {
      {"no display at all", {}, "needs a display"},
      {"a Wayland session without its compositor or an X server", {"WAYLAND_DISPLAY=limnara-nobody"}, "Limnara cannot open a window"},
      {"an X display nobody answers", {"DISPLAY=:97"}, "Limnara cannot open a window on this display"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Ending ending = StartWithout(c.set);
    // An abort would be reported as CrashExit, so the status is checked as well as the code.
    EXPECT_EQ(ending.status, QProcess::NormalExit);
    EXPECT_EQ(ending.code, 1);
    EXPECT_TRUE(ending.errors.contains(QString::fromLatin1(c.says))) << qPrintable(ending.errors);
  }
}

}  // namespace
}  // namespace limnara
