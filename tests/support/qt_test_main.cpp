// The main of the windows' test programs: the application object exists before any test.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QtGlobal>
#include <unistd.h>

#include "platform/event_loop.h"
#include "support/private_desktop.h"

int main(int argc, char** argv) {
  // The windows are driven without a display, also when the test list is read at build time.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Each test program keeps its settings file in a folder of its own, never the user's, so
  // that tests running side by side do not share one.
  const QString config = QStringLiteral(LIMNARA_TEST_TMP "/config-%1").arg(getpid());
  QDir(config).removeRecursively();
  QDir().mkpath(config);
  qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
  const QString desktop = QStringLiteral(LIMNARA_TEST_TMP "/desktop-%1").arg(getpid());
  QDir(desktop).removeRecursively();
  limnara::testing::IsolateFromTheDesktop(desktop);
  int code = 0;
  {
    limnara::TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    code = RUN_ALL_TESTS();
  }
  limnara::testing::EndIsolation();
  QDir(config).removeRecursively();
  QDir(desktop).removeRecursively();
  return code;
}
