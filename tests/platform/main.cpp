#include <gtest/gtest.h>

#include <QtGlobal>

#include "platform/event_loop.h"

int main(int argc, char** argv) {
  // The windows are driven without a display, also when the test list is read at build time.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  limnara::TApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
