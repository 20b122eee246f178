// The main of the windows' test programs: the application object exists before any test.
#include <QDir>
#include <QString>
#include <QtGlobal>
#include <unistd.h>

#include "support/private_desktop.h"
#include "support/window_tests_main.h"

namespace {

QString DesktopFolder() { return QStringLiteral(LIMNARA_TEST_TMP "/desktop-%1").arg(getpid()); }

// The tests never reach the desktop of the person running them: a bus, settings services and a
// print-service address of their own, started once the settings folder is the test's own.
void IsolateFromTheDesktop() {
  QDir(DesktopFolder()).removeRecursively();
  limnara::testing::IsolateFromTheDesktop(DesktopFolder());
}

}  // namespace

int main(int argc, char** argv) {
  // The windows are driven without a display, also when the test list is read at build time.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const int code = limnara::test::RunWindowTests(argc, argv, IsolateFromTheDesktop);
  limnara::testing::EndIsolation();
  QDir(DesktopFolder()).removeRecursively();
  return code;
}
