// The main of the windows' test programs: the application object exists before any test.
#include <QtGlobal>

#include "support/window_tests_main.h"

int main(int argc, char** argv) {
  // The windows are driven without a display, also when the test list is read at build time.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  return limnara::test::RunWindowTests(argc, argv);
}
