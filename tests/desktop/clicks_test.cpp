// Clicks that reach their target on the desktop: a toolbar icon clicked again after its window
// closed over it, the script window's grid right after it opens, the drawing-parameters window
// minimised by the window manager, and the effect sample beside a window at the screen's edge.
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTableWidget>

#include "app/about_window.h"
#include "desktop/program_windows.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/effect_sample_popup.h"
#include "tools/script_window.h"

namespace limnara::desktop {
namespace {

using Clicks = DesktopTest;

TEST_F(Clicks, ToolbarIconTakesASecondClickAfterItsWindowClosedWithoutAMove) {
  // The About icon opens a modal window; the pointer stays on the icon throughout.
  Script script;
  script.Then([] { MovePointer(Form1->icon()[12]->mapToGlobal(Form1->icon()[12]->rect().center())); }).Settle(200);
  for (int time = 1; time <= 3; ++time) {
    script.Then([] { ClickInPlace(); })
        .WaitFor(QStringLiteral("the About window, click ") + QString::number(time),
                 [] { return Form3->isVisible() && HasFocus(Form3); })
        .Then([] { Key("F4", true); })
        .WaitFor(QStringLiteral("the About window closed"), [] { return !Form3->isVisible(); })
        .Settle(200);
  }
  EXPECT_TRUE(script.Run());
}

TEST_F(Clicks, ScriptGridTakesTheFirstClickAfterTheWindowOpens) {
  Script script;
  script.Settle(1200);  // the grid's guard after the window's creation has run out
  OpenWindow(script, ProgramWindowNamed("Script"));
  script.Then([] {
    QTableWidget* grid = Form14->StringGrid1;
    const QRect cell = grid->visualRect(grid->model()->index(1, 0));
    Click(grid->viewport()->mapToGlobal(cell.center()));
  });
  script.WaitFor(QStringLiteral("the grid's pop-up menu"), [] { return Form14->PopupMenu1->isVisible(); }, 1500)
      .Then([] { Key("Escape"); })
      .WaitFor(QStringLiteral("the pop-up menu closed"), [] { return !Form14->PopupMenu1->isVisible(); });
  CloseWindow(script, ProgramWindowNamed("Script"), ClosePath::AltF4);
  EXPECT_TRUE(script.Run());
}

TEST_F(Clicks, ParametersWindowMinimisedByTheWindowManagerShrinksToItsThumbnail) {
  Script script;
  OpenWindow(script, ProgramWindowNamed("Parameters"));
  script.Then([] { Iconify(Form4); })
      .WaitFor(QStringLiteral("the thumbnail"), [] { return Form4->isVisible() && !Form4->isMinimized() && Form4->Panel1Visible(); })
      .Settle(300)
      .Then([] { EXPECT_FALSE(Form1->isMinimized()); });
  ExpectMainTakesInput(script, counter_);
  script.Then([] {
    Form4->Image8MouseEnter();
    Form4->hide();
  });
  EXPECT_TRUE(script.Run());
}

TEST_F(Clicks, EffectSampleStaysOnTheScreenBesideAWindowAtItsRightEdge) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  Script script;
  OpenWindow(script, ProgramWindowNamed("Parameters"));
  script.Then([screen] {
    const QRect frame = FrameRect(Form4);
    Form4->move(Form4->x() + screen.right() - frame.right(), Form4->y());
  });
  script.Settle(300).Then([] { ClickCentre(Form4->Edit1); });
  script.WaitFor(QStringLiteral("the effect list"), [] { return Form4->ListBox1->isVisible(); })
      .Then([] {
        QWidget* list = Form4->ListBox1;
        MovePointer(list->mapToGlobal(QPoint(list->width() / 2, 40)));
      })
      .Then([] { MovePointer(Form4->ListBox1->mapToGlobal(QPoint(Form4->ListBox1->width() / 2, 60))); })
      .WaitFor(QStringLiteral("the effect sample"), [] { return Form16->isVisible(); })
      .Settle(200)
      .Then([screen] {
        EXPECT_TRUE(screen.contains(Form16->frameGeometry()))
            << Form16->frameGeometry().x() << "," << Form16->frameGeometry().y() << " on a screen of " << screen.width();
      })
      .Then([] { Key("Escape"); })
      .Then([] { Form4->hide(); });
  EXPECT_TRUE(script.Run());
}

}  // namespace
}  // namespace limnara::desktop
