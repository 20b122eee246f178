// The retouch brush on the desktop: closing its window in the middle of a stroke gives the
// result back as it was, and a stroke, drawn to its end or stopped on the way, leaves the main
// window's normal menu and no progress behind.
#include <QCheckBox>
#include <QProgressBar>

#include "app/main_window_widgets.h"
#include "desktop/program_windows.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/retouch_brush_window.h"

namespace limnara::desktop {
namespace {

QPoint OnResult(int x, int y) {
  return Form1->PaintBox2()->mapToGlobal(QPoint(Form1->ResultImage().Left + x, Form1->ResultImage().Top + y));
}

// A point of the result picture where a short stroke to the right lies under no other window.
QPoint FreePointOnResult() {
  constexpr int length = 20;
  const QRect picture(OnResult(0, 0), QSize(Form1->ResultImage().Width, Form1->ResultImage().Height));
  const QRect pane(Form1->PaintBox2()->mapToGlobal(QPoint(0, 0)), Form1->PaintBox2()->size());
  const QRect shown = picture & pane;
  for (int y = shown.top() + 20; y < shown.bottom() - 20; y += 10)
    for (int x = shown.left() + 20; x < shown.right() - 20 - length; x += 10) {
      const QRect stroke(x - 20, y - 20, length + 40, 40);
      bool covered = false;
      for (QWidget* w : ShownWindows())
        if (w != Form1 && FrameRect(w).intersects(stroke)) covered = true;
      if (!covered) return QPoint(x, y);
    }
  return {};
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
    *snapshots = Form1->ResultTop();
    PressButton(OnResult(40, 40));
    for (int i = 1; i <= 10; ++i) MovePointer(OnResult(40 + 4 * i, 40 + 2 * i));
  });
  script.WaitFor(QStringLiteral("the dabs to tint the result"), [before] { return !Form1->Image2().SamePixels(*before); });
  script.Then([] { Form13->close(); });
  script.Then([] { ReleaseButton(OnResult(80, 60)); }).Settle(300);
  script.Then([before, snapshots] {
    EXPECT_FALSE(Form1->RetouchMode);
    EXPECT_TRUE(Form1->Image2().SamePixels(*before)) << "the tint of the dabs stayed in the result";
    EXPECT_EQ(Form1->ResultTop(), *snapshots) << "a stroke that was never drawn took a history step";
  });
  EndRetouch(script);
  EXPECT_TRUE(script.Run());
}

void ExpectNormalMenuWithoutProgress(const char* when) {
  EXPECT_TRUE(Form1->ActionMainMenuBar1()->isVisible()) << when;
  EXPECT_FALSE(Form1->ActionMainMenuBar2()->isVisible()) << "the run's menu stayed " << when;
  EXPECT_FALSE(Form1->ProgressBar1()->isVisible())
      << "the progress bar stayed at " << Form1->ProgressBar1()->value() << " " << when;
}

// How a person stops a stroke that is being drawn.
enum class StrokeStop { None, BrushWindowCloseBox, EscAndConfirm };

class StrokeDisplay : public RetouchBrush, public ::testing::WithParamInterface<StrokeStop> {};

// Painting 3 shows the run's menu and progress while a stroke is drawn and, stopped on the way,
// leaves before its last report: no full run follows to take them down.
TEST_P(StrokeDisplay, StrokeLeavesTheNormalMenuWithoutProgress) {
  const StrokeStop stop = GetParam();
  auto at = std::make_shared<QPoint>();
  auto snapshots = std::make_shared<int>(0);
  Script script;
  ChooseEffect(script, TEffectKind::Painting3);
  script.Then([] { ClickCentre(Form4->Button4); })
      .WaitFor(QStringLiteral("the brush window"), [] { return Form13->isVisible() && Form1->RetouchMode; })
      // The largest brush: its stroke takes long enough to be stopped.
      .Then([] {
        Form13->TrackBar1->setValue(Form13->TrackBar1->maximum());
        if (!Form13->CheckBox1->isChecked()) ClickCentre(Form13->CheckBox1);
      })
      .WaitFor(QStringLiteral("the brush doubled"), [] { return Form13->CheckBox1->isChecked(); })
      // The main window takes the keys, as after any click on it.
      .Then([] { Click(Form1->mapToGlobal(QPoint(Form1->width() / 2, Form1->height() - 4))); })
      // The stroke does not start inside the live preview's drawing.
      .WaitFor(QStringLiteral("the main window with the focus, no preview under way"),
               [] { return HasFocus(Form1) && !Form4->PreviewUnderWay(); })
      .Then([at, snapshots] {
        *snapshots = Form1->ResultTop();
        *at = FreePointOnResult();
        ASSERT_FALSE(at->isNull()) << "no free place on the result for a stroke";
        PressButton(*at);
      })
      // The window manager passes a press on to a window in its own time, and a key may overtake
      // it; the release and what follows it come in their order.
      .WaitFor(QStringLiteral("the press to make the brush"), [] { return !Form1->StrokeBefore().Empty(); })
      .Then([at, stop] {
        for (int i = 1; i <= 5; ++i) MovePointer(*at + QPoint(4 * i, 0));
        ReleaseButton(*at + QPoint(20, 0));
        // Given at once, so that it comes while the stroke is drawn.
        if (stop == StrokeStop::BrushWindowCloseBox) ClickCloseBox(Form13);
        if (stop == StrokeStop::EscAndConfirm) Key("Escape");
      });
  if (stop == StrokeStop::EscAndConfirm) {
    script.WaitFor(QStringLiteral("the stop question"), [] { return ShownBox() && HasFocus(ShownBox()); })
        .Then([] { ClickCentre(ShownBox()->button(QMessageBox::Ok)); });
  }
  script.WaitFor(QStringLiteral("the stroke to end"), [snapshots, stop] {
          // The release comes before the stop, so a closed brush window means the stroke began.
          const bool drawn = stop == StrokeStop::None ? Form1->ResultTop() > *snapshots
                             : stop == StrokeStop::BrushWindowCloseBox ? !Form13->isVisible()
                                                                       : true;
          return drawn && !Form1->StrokeRendering() && !Form1->Running && !ShownBox();
        }, 60000)
      .Settle(200)
      .Then([] { ExpectNormalMenuWithoutProgress("after the stroke"); });
  EndRetouch(script);
  script.Settle(200).Then([] { ExpectNormalMenuWithoutProgress("after the brush window closed"); });
  EXPECT_TRUE(script.Run());
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, StrokeDisplay,
                         ::testing::Values(StrokeStop::None, StrokeStop::BrushWindowCloseBox, StrokeStop::EscAndConfirm),
                         [](const ::testing::TestParamInfo<StrokeStop>& info) {
                           switch (info.param) {
                             case StrokeStop::None: return std::string("Finished");
                             case StrokeStop::BrushWindowCloseBox: return std::string("BrushWindowClosed");
                             case StrokeStop::EscAndConfirm: return std::string("StoppedWithEsc");
                           }
                           return std::string();
                         });

}  // namespace
}  // namespace limnara::desktop
