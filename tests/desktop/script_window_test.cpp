// The script window's grid and pop-up menu under a person's clicks on the real desktop:
// after a drawing, presses and releases of both buttons on the first action row, the menu
// opening and closing under them, and the value boxes a right release on a number opens.
#include <QInputDialog>
#include <QMenu>
#include <QTableWidget>

#include "desktop/program_windows.h"
#include "drawing/drawing_parameters_window.h"
#include "tools/script_window.h"

namespace limnara::desktop {
namespace {


QPoint Cell(int row, int column) {
  QTableWidget* grid = Form14->StringGrid1;
  return grid->viewport()->mapToGlobal(grid->visualRect(grid->model()->index(row, column)).center());
}

using ScriptWindow = DesktopTest;

TEST_F(ScriptWindow, ClicksOnTheFirstActionRowAndItsMenuAfterADrawing) {
  Script script;
  script.Settle(1200);  // the grid's guard after the window's creation has run out
  OpenWindow(script, ProgramWindowNamed("Script"));
  script.Then([] { Form4->SpeedButton1Click(); })
      .WaitFor(QStringLiteral("the drawing to start"), [] { return Form1->Running || !Form4->isVisible(); }, 5000)
      .WaitFor(QStringLiteral("the drawing to end"), [] { return !Form1->Running && Form4->isVisible(); }, 120000);
  struct Press {
    int button;
    int column;
  };
  const std::vector<Press> presses = {{3, 0}, {1, 0}, {3, 0}, {3, 0}, {1, 0}, {3, 1}, {1, 1}, {1, 0}, {3, 2}, {1, 0}};
  for (int round = 0; round < 3; ++round) {
    for (const Press& p : presses) {
      script.Then([p] { Click(Cell(1, p.column), p.button); }).Settle(150).Then([] {
        if (Shown<QInputDialog>()) Key("Escape");
      });
      script.WaitFor(QStringLiteral("no value box left"), [] { return !Shown<QInputDialog>(); }, 3000);
    }
  }
  script.Then([] {
    if (Form14->PopupMenu1->isVisible()) Key("Escape");
  });
  script.WaitFor(QStringLiteral("the menu closed"), [] { return !Form14->PopupMenu1->isVisible(); });
  CloseWindow(script, ProgramWindowNamed("Script"), ClosePath::AltF4);
  ExpectMainTakesInput(script, counter_);
  EXPECT_TRUE(script.Run());
}

}  // namespace
}  // namespace limnara::desktop
