// The wallpaper and the launcher progress against the desktops' real settings services, on the
// test program's own session bus.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTest>
#include <functional>

#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "support/private_desktop.h"

namespace limnara {
namespace {

// What a program prints (empty, not null, when it prints nothing), or a null string when it failed.
QString Output(const QString& program, const QStringList& arguments) {
  // A program that is missing, runs over 30 seconds or exits with a code other than 0 gives the
  // null string.
  QProcess run;
  run.start(program, arguments);
  if (!run.waitForFinished(30000) || run.exitCode() != 0) return {};
  // Adding to a non-null empty string keeps silent success apart from failure. The Xfce test
  // depends on it: a property write that works prints nothing, and isNull() must still be false.
  return QStringLiteral("") + QString::fromUtf8(run.readAllStandardOutput());
}

// The value comes back in the notation gsettings prints, so strings keep their quotes, as in
// 'stretched'. Trimming takes off the line end.
QString GSetting(const char* schema, const char* key) {
  return Output(QStringLiteral("gsettings"), {QStringLiteral("get"), QString::fromLatin1(schema), QString::fromLatin1(key)}).trimmed();
}

// Sets an environment variable, or unsets it when value is null, and puts the earlier state back
// at the end of the scope. Tests that switch desktops this way do not leak their choice into the
// next case.
class ScopedEnvironment {
 public:
  // The old state is read in the initializers, before the body changes the variable.
  ScopedEnvironment(const char* name, const char* value) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    if (value) qputenv(name, value);
    else qunsetenv(name);
  }
  ~ScopedEnvironment() {
    // A variable that was set to nothing is set to nothing again, and one that was unset is unset
    // again.
    if (had_) qputenv(name_, old_);
    else qunsetenv(name_);
  }

 private:
  // The pointer is kept, not the text, so the name must outlive this object; string literals do.
  const char* name_;
  bool had_;
  QByteArray old_;
};

// Stands in for the Plasma shell, which cannot run here: records each script it is given and
// answers what the test says the shell would print.
class PlasmaShellStandIn : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")
 public:
  QStringList Scripts() {
    QMutexLocker lock(&mutex_);
    return scripts_;
  }
  void SetAnswer(const QString& answer) {
    QMutexLocker lock(&mutex_);
    answer_ = answer;
  }
 public slots:
  // Called over D-Bus, in the thread the object was moved to. The name and signature form the
  // method that callers of the Plasma shell look up, so they cannot change freely.
  QString evaluateScript(const QString& script) {
    QMutexLocker lock(&mutex_);
    scripts_ << script;
    return answer_;
  }

 private:
  QMutex mutex_;
  QStringList scripts_;
  QString answer_;
};

// Gives each wallpaper test a picture file under a folder name that is awkward to quote, together
// with the URI expected for it. The tests then switch the desktop by environment variable and read
// back what SetDesktopWallpaper() stored or sent.
class Wallpaper : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the test's own session bus did not start";
    // A folder whose name holds both quotes and a blank.
    folder_ = testing::PrivateFolder() + QStringLiteral("/it's \"here\"");
    QDir().mkpath(folder_);
    picture_ = folder_ + QStringLiteral("/Limnara.bmp");
    QFile file(picture_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two bytes are enough, since the tests compare names and settings and never look at pixels.
    file.write("BM");
    file.close();
    // Written out by hand instead of taken from QUrl, so the expected escaping is fixed here: a
    // blank is %20, a double quote %22, and the single quote stays. The private folder's own path
    // goes in unescaped and must therefore need no escaping.
    uri_ = QStringLiteral("file://") + testing::PrivateFolder() + QStringLiteral("/it's%20%22here%22/Limnara.bmp");
  }
  QString folder_, picture_, uri_;
};

TEST_F(Wallpaper, EachDesktopTakesThePictureInItsOwnSettings) {
  if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty()) GTEST_SKIP() << "gsettings is not installed";
  // gsettings prints a string with a single quote in it between double quotes, a double quote
  // in it escaped.
  const QString printedUri = QLatin1Char('"') + uri_ + QLatin1Char('"');
  // The plain path still holds the double quotes that the URI has as %22, so here they appear with
  // a backslash before them.
  const QString printedPath = QLatin1Char('"') + QString(picture_).replace(QStringLiteral("\""), QStringLiteral("\\\"")) + QLatin1Char('"');
  struct Case {
    const char* desktops;
    const char* schema;
    const char* key;
    QString printed;
  };
  // MATE is the one row that expects a plain path; the other four expect the URI. The dark variant
  // of the key is checked in the Unity row.
  const Case cases[] = {
      {"ubuntu:GNOME", "org.gnome.desktop.background", "picture-uri", printedUri},
      {"Unity", "org.gnome.desktop.background", "picture-uri-dark", printedUri},
      {"Budgie:GNOME", "org.gnome.desktop.background", "picture-uri", printedUri},
      {"X-Cinnamon", "org.cinnamon.desktop.background", "picture-uri", printedUri},
      {"MATE", "org.mate.background", "picture-filename", printedPath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desktops);
    // Rows share keys: without the reset, the Budgie row would find the value the first row wrote
    // and pass even if nothing was set. The assertion after it makes sure the reset worked.
    Output(QStringLiteral("gsettings"), {QStringLiteral("reset"), QString::fromLatin1(c.schema), QString::fromLatin1(c.key)});
    ASSERT_NE(GSetting(c.schema, c.key), c.printed);
    ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", c.desktops);
    QString error;
    EXPECT_TRUE(SetDesktopWallpaper(picture_, &error)) << error.toStdString();
    EXPECT_EQ(GSetting(c.schema, c.key), c.printed);
    EXPECT_EQ(GSetting(c.schema, "picture-options"), QStringLiteral("'stretched'"));
  }
}

TEST_F(Wallpaper, XfceTakesItOnEveryMonitorAndWorkspace) {
  const QString query = QStandardPaths::findExecutable(QStringLiteral("xfconf-query"));
  if (query.isEmpty()) GTEST_SKIP() << "xfconf is not installed";
  // Two monitors, one of them with two workspaces, so a change that reaches just the first monitor
  // or the first workspace fails.
  const QStringList properties{QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/last-image"),
                               QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace1/last-image"),
                               QStringLiteral("/backdrop/screen0/monitoreDP-1/workspace0/last-image")};
  // The properties must exist beforehand, so they are created here with -n and a type, each
  // holding an old picture that has to be replaced.
  for (const QString& p : properties)
    ASSERT_FALSE(Output(query, {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"), p, QStringLiteral("-n"),
                             QStringLiteral("-t"), QStringLiteral("string"), QStringLiteral("-s"), QStringLiteral("/old.png")})
                     .isNull());
  ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", "XFCE");
  QString error;
  EXPECT_TRUE(SetDesktopWallpaper(picture_, &error)) << error.toStdString();
  // Output() does not trim, hence the line end added to the expected path.
  for (const QString& p : properties)
    EXPECT_EQ(Output(query, {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"), p}), picture_ + QLatin1Char('\n')) << p.toStdString();
}

TEST_F(Wallpaper, PlasmaGetsTheFileAsAStringOfItsScript) {
  PlasmaShellStandIn shell;
  QThread thread;
  shell.moveToThread(&thread);
  thread.start();
  QDBusConnection own = QDBusConnection::connectToBus(testing::SessionBusAddress(), QStringLiteral("plasma-stand-in"));
  // The object is registered before the service name, so whoever sees the name also finds the
  // object behind it.
  ASSERT_TRUE(own.registerObject(QStringLiteral("/PlasmaShell"), &shell, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(own.registerService(QStringLiteral("org.kde.plasmashell")));
  ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", "KDE");

  // Two desktops that hold the picture afterwards, as the shell prints them.
  shell.SetAnswer(uri_ + QLatin1Char('\n') + uri_);
  QString error;
  EXPECT_TRUE(SetDesktopWallpaper(picture_, &error)) << error.toStdString();
  ASSERT_EQ(shell.Scripts().size(), 1);
  EXPECT_TRUE(shell.Scripts()[0].contains(QStringLiteral("var url = \"") + uri_ + QStringLiteral("\";\n")));
  // The address is written into the script once, in the quoted assignment checked above.
  EXPECT_EQ(shell.Scripts()[0].count(uri_), 1);
  // One desktop that kept its old picture.
  shell.SetAnswer(uri_ + QStringLiteral("\nfile:///usr/share/wallpapers/Next.png"));
  // The first printed line matches and the second does not: one desktop with the new picture is
  // not enough for success.
  EXPECT_FALSE(SetDesktopWallpaper(picture_, &error));
  EXPECT_TRUE(error.contains(picture_)) << error.toStdString();

  // The name and object leave the bus first, then the thread is stopped and waited for. Destroying
  // a QThread that still runs aborts the program.
  own.unregisterService(QStringLiteral("org.kde.plasmashell"));
  own.unregisterObject(QStringLiteral("/PlasmaShell"));
  QDBusConnection::disconnectFromBus(QStringLiteral("plasma-stand-in"));
  thread.quit();
  thread.wait();
}

TEST_F(Wallpaper, WhatADesktopDoesNotTakeIsSaidWithTheFile) {
  struct Case {
    const char* desktops;
    const char* backend;  // GSETTINGS_BACKEND
  };
  // A desktop nobody knows, none named, a Plasma shell that is not running, and settings held in
  // memory only (gone when gsettings ends).
  const Case cases[] = {{"Hyprland", nullptr}, {nullptr, nullptr}, {"KDE", nullptr}, {"GNOME", "memory"}};
  for (const Case& c : cases) {
    // The desktop name may be null here, which a trace message cannot take as text.
    SCOPED_TRACE(c.desktops ? c.desktops : "(none)");
    // A null entry unsets the variable, so the second row runs with no desktop named at all.
    ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", c.desktops);
    ScopedEnvironment backend("GSETTINGS_BACKEND", c.backend);
    QString error;
    EXPECT_FALSE(SetDesktopWallpaper(picture_, &error));
    EXPECT_TRUE(error.contains(picture_)) << error.toStdString();
  }
}

// Feeds a run of percentages through SetTaskbarProgress() and compares the signals a listening
// dock hears. Repeated values must collapse into one signal, and -1 hides the bar.
TEST(Launcher, ProgressNamesTheInstalledEntryAndSendsEachStateOnce) {
  ASSERT_TRUE(TaskbarProgressAvailable());
  testing::LauncherWatch dock;
  ASSERT_TRUE(dock.Listening());
  // A run that opens its display several times and closes it several times, then a second run.
  for (int percent : {0, 0, 0, 5, 5, 10, 10, -1, -1, -1, 0, 100, -1}) SetTaskbarProgress(percent);
  // qWait() runs the event loop, which lets the signals arrive. The loop ends at the seventh
  // signal or after about ten seconds.
  for (int waited = 0; waited < 10000 && dock.heard.size() < 7; waited += 50) QTest::qWait(50);
  // Leaves time for surplus signals, so that the size check below can catch a state sent twice.
  QTest::qWait(200);
  // The three zeros become one entry at 0.0, the two fives one at 0.05, the tens one at 0.1 and
  // the three -1 one hidden entry. The second run adds 0.0 and 1.0.
  const std::vector<std::pair<bool, double>> expected{{true, 0.0}, {true, 0.05}, {true, 0.1},
                                                      {false, 0.0}, {true, 0.0}, {true, 1.0}};
  ASSERT_EQ(dock.heard.size(), expected.size() + 1);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dock.heard[i].app, QStringLiteral("application://org.example.limnara.desktop"));
    EXPECT_EQ(dock.heard[i].visible, expected[i].first);
    EXPECT_DOUBLE_EQ(dock.heard[i].progress, expected[i].second);
  }
  // The closing -1 is the seventh signal. Its progress value is left open, since a hidden bar
  // shows none.
  EXPECT_FALSE(dock.heard.back().visible);
  EXPECT_EQ(DesktopEntryId(), QStringLiteral("org.example.limnara"));
}

}  // namespace
}  // namespace limnara

#include "desktop_services_test.moc"
