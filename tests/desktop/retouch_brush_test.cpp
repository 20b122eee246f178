// The retouch brush on the desktop: closing its window in the middle of a stroke gives the
// result back as it was, and a finished stroke leaves the main window's normal menu and no
// progress behind.
#include <QProgressBar>

#include "app/main_window_widgets.h"
#include "desktop/desktop_fixture.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/retouch_brush_window.h"

namespace limnara::desktop {
namespace {

QPoint OnResult(int x, int y) {
  return Form1->PaintBox2->mapToGlobal(QPoint(Form1->Image2_.Left + x, Form1->Image2_.Top + y));
}

class RetouchBrush : public DesktopTest {
 protected:
  static void StartRetouch(Script& script) {
    script.Then([] {
      Form1->Sketchit1Click();
      Form4->Button4Click();
    });
    script.WaitFor(QStringLiteral("the brush window"), [] { return Form13->isVisible() && Form1->RetouchMode; });
    // The strokes go where no other window lies over the result.
    script.Then([] { Form4->hide(); }).Settle(200);
  }
  static void EndRetouch(Script& script) {
    script.Then([] {
      if (Form13->isVisible()) Form13->close();
      Form4->hide();
    });
  }
};

TEST_F(RetouchBrush, WindowClosedDuringAStrokeGivesTheResultBackUntinted) {
  auto before = std::make_shared<Bitmap>();
  auto snapshots = std::make_shared<int>(0);
  Script script;
  StartRetouch(script);
  script.Then([before, snapshots] {
    *before = Form1->Image2();
    *snapshots = Form1->ResultTop;
    PressButton(OnResult(40, 40));
    for (int i = 1; i <= 10; ++i) MovePointer(OnResult(40 + 4 * i, 40 + 2 * i));
  });
  script.WaitFor(QStringLiteral("the dabs to tint the result"), [before] { return !Form1->Image2().SamePixels(*before); });
  script.Then([] { Form13->close(); });
  script.Then([] { ReleaseButton(OnResult(80, 60)); }).Settle(300);
  script.Then([before, snapshots] {
    EXPECT_FALSE(Form1->RetouchMode);
    EXPECT_TRUE(Form1->Image2().SamePixels(*before)) << "the tint of the dabs stayed in the result";
    EXPECT_EQ(Form1->ResultTop, *snapshots) << "a stroke that was never drawn took a history step";
  });
  EndRetouch(script);
  EXPECT_TRUE(script.Run());
}

TEST_F(RetouchBrush, FinishedStrokeBringsBackTheNormalMenuWithoutProgress) {
  Script script;
  StartRetouch(script);
  script.Then([] {
    PressButton(OnResult(40, 40));
    for (int i = 1; i <= 5; ++i) MovePointer(OnResult(40 + 3 * i, 40));
    ReleaseButton(OnResult(55, 40));
  });
  script.WaitFor(QStringLiteral("the stroke to be drawn"), [] { return !Form1->StrokeRendering && !Form1->Running; }, 20000)
      .Settle(200)
      .Then([] {
        EXPECT_TRUE(Form1->ActionMainMenuBar1->isVisible());
        EXPECT_FALSE(Form1->ActionMainMenuBar2->isVisible()) << "the run's menu stayed";
        EXPECT_FALSE(Form1->ProgressBar1->isVisible()) << "the progress bar stayed at " << Form1->ProgressBar1->value();
      });
  EndRetouch(script);
  script.Then([] {
    EXPECT_TRUE(Form1->ActionMainMenuBar1->isVisible());
    EXPECT_FALSE(Form1->ProgressBar1->isVisible());
  });
  EXPECT_TRUE(script.Run());
}

}  // namespace
}  // namespace limnara::desktop
