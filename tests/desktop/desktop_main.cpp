// The main of the desktop tests: each test program gets an X server and a window manager of
// its own, so that programs run side by side, and talks to them through Qt's X11 platform.
#include <QDir>
#include <QtGlobal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "desktop/program_probe.h"
#include "desktop/x_desktop.h"
#include "support/private_desktop.h"
#include "support/window_tests_main.h"

int main(int argc, char** argv) {
  // The program itself, started again by the Wayland tests on the compositor they run.
  if (limnara::desktop::AsProgram(argc, argv)) return limnara::desktop::RunProgramWithProbe(argc, argv);
  bool listing = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listing = true;
  if (listing) {
    // The list is read at build time, where no desktop is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
  } else {
    QString error;
    if (!limnara::desktop::StartDesktop(&error)) {
      std::fprintf(stderr, "The test desktop could not be started: %s\n", qPrintable(error));
      limnara::desktop::StopDesktop();
      return 1;
    }
  }
  // The print service is the test's own, where a test may start a scheduler; nothing reaches
  // the printers of the person running the tests.
  const QString own = QStringLiteral(LIMNARA_TEST_TMP "/desktop-%1").arg(getpid());
  limnara::testing::UsePrivatePrintService(own);
  // No session bus on the test desktop: the platform's bus clients would only wait for one.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  qputenv("QT_ACCESSIBILITY", "0");
  const int code = limnara::test::RunWindowTests(argc, argv);
  limnara::desktop::StopDesktop();
  QDir(own).removeRecursively();
  return code;
}
