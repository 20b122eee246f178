#pragma once
// What the mains of the windows' test programs share: the application object exists before
// any test, and the settings file lives in a folder of the program's own.
#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QtGlobal>
#include <unistd.h>

#include "platform/event_loop.h"

namespace limnara::test {

// prepare, when given, runs once the settings folder is set and before the application object
// exists (the offscreen tests start their private desktop services there, which must see it).
inline int RunWindowTests(int argc, char** argv, void (*prepare)() = nullptr) {
  // Each test program keeps its settings file in a folder of its own, never the user's, so
  // that tests running side by side do not share one.
  const QString config = QStringLiteral(LIMNARA_TEST_TMP "/config-%1").arg(getpid());
  QDir(config).removeRecursively();
  QDir().mkpath(config);
  qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
  if (prepare) prepare();
  int code = 0;
  {
    limnara::TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    code = RUN_ALL_TESTS();
  }
  QDir(config).removeRecursively();
  return code;
}

}  // namespace limnara::test
