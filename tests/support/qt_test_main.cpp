// The main of the windows' test programs: the application object exists before any test.
#include <QDir>
#include <QtGlobal>
#include <unistd.h>

#include "support/private_desktop.h"
#include "support/window_tests_main.h"

int main(int argc, char** argv) {
  // The windows are driven without a display, also when the test list is read at build time.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const QString desktop = QStringLiteral(LIMNARA_TEST_TMP "/desktop-%1").arg(getpid());
  QDir(desktop).removeRecursively();
  limnara::testing::IsolateFromTheDesktop(desktop);
  const int code = limnara::test::RunWindowTests(argc, argv);
  limnara::testing::EndIsolation();
  QDir(desktop).removeRecursively();
  return code;
}
