// The progress of real runs as a dock sees it on the test's own session bus.
#include <gtest/gtest.h>

#include <QTest>

#include "app/main_window.h"
#include "support/private_desktop.h"
#include "support/test_pictures.h"
#include "support/window_run_fixture.h"

namespace limnara {
namespace {

class LauncherProgress : public testing::WindowRunTest {};

TEST_F(LauncherProgress, EachStateOfARunIsSentOnceAndTheEndLast) {
  ASSERT_TRUE(Form1->TaskbarAvailable()) << "the test's own session bus did not start";
  testing::LauncherWatch dock;
  ASSERT_TRUE(dock.Listening());
  const Bitmap crop = test::PhotoCrop(250, 160, 120, 90);
  // A pencil and an ink sketch, and a painting.
  for (int effect : {0, 3, 8}) {
    SCOPED_TRACE(effect);
    if (!EffectAvailable(effect)) continue;
    dock.heard.clear();
    InstallPictures(crop, crop);
    ChooseEffect(effect, ParamDefaults(effect));
    const int steps = Form1->HistoryCount();
    Form4->SpeedButton1Click();
    ASSERT_TRUE(testing::RunLoopUntil([steps] { return Form1->HistoryCount() > steps && !Form1->Running; }));
    // Whatever is still on its way arrives meanwhile.
    QTest::qWait(300);
    ASSERT_FALSE(dock.heard.empty());
    for (std::size_t i = 0; i < dock.heard.size(); ++i) {
      EXPECT_EQ(dock.heard[i].app, QStringLiteral("application://org.example.limnara.desktop"));
      if (i > 0) {
        EXPECT_FALSE(dock.heard[i].visible == dock.heard[i - 1].visible && dock.heard[i].progress == dock.heard[i - 1].progress)
            << "sent twice in a row at " << i;
      }
    }
    EXPECT_TRUE(dock.heard.front().visible);
    EXPECT_FALSE(dock.heard.back().visible) << "the bar stays on the dock after the run";
  }
}

}  // namespace
}  // namespace limnara
