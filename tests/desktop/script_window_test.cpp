// The script window's grid and pop-up menu under a person's clicks on the real desktop:
// after a drawing, presses and releases of both buttons on the first action row, the menu
// opening and closing under them, and the value boxes a right release on a number opens; a
// value box opened just after Run.
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTableWidget>

#include "desktop/program_windows.h"
#include "drawing/drawing_parameters_window.h"
#include "platform/timer.h"
#include "tools/script_window.h"

namespace limnara::desktop {
namespace {


QPoint Cell(int row, int column) {
  QTableWidget* grid = Form14->StringGrid1;
  return grid->viewport()->mapToGlobal(grid->visualRect(grid->model()->index(row, column)).center());
}

using ScriptWindow = DesktopTest;

void OpenScriptWindow(Script& script) {
  script.Settle(1200);  // the grid's guard after the window's creation has run out
  OpenWindow(script, ProgramWindowNamed("Script"));
}

TEST_F(ScriptWindow, ClicksOnTheFirstActionRowAndItsMenuAfterADrawing) {
  Script script;
  OpenScriptWindow(script);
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

// A value box opened from the grid in the second between Run and the runner's start keeps
// taking the keys past that second; the run starts once the box is closed.
TEST_F(ScriptWindow, AValueBoxOpenedJustAfterRunTakesInputAndTheRunWaitsForIt) {
  auto typed = std::make_shared<QString>();
  Script script;
  OpenScriptWindow(script);
  script.Then([] {
          Form14->StringGrid1->setCurrentCell(1, 0);
          Form14->Addcurrenteffect1Click();
          Form14->SetCell(1, 1, QStringLiteral("3"));
        })
      .Then([] { ClickCentre(Form14->SpeedButton1); })
      .WaitFor(QStringLiteral("Run pressed"), [] { return Form14->Timer2->Active(); }, 500)
      .Then([] { Click(Cell(1, 1)); })
      .WaitFor(QStringLiteral("the value box with the focus"),
               [] { return Shown<QInputDialog>() && HasFocus(Shown<QInputDialog>()); })
      .Then([] { EXPECT_TRUE(Form14->Timer2->Active()) << "the runner started before the box was open"; })
      .Settle(1500)  // past the moment the runner was due
      .Then([] { Key("7"); })
      .WaitFor(QStringLiteral("the value box to take a key"),
               [] { return Shown<QInputDialog>() && Shown<QInputDialog>()->textValue().endsWith(QLatin1Char('7')); },
               5000)
      .Then([typed] {
        EXPECT_FALSE(Form14->ScriptRunning) << "the run started under the box";
        *typed = Shown<QInputDialog>()->textValue();
        Key("Return");
      })
      .WaitFor(QStringLiteral("the value box closed"), [] { return !Shown<QInputDialog>(); })
      .WaitFor(QStringLiteral("the run to start"), [] { return Form14->ScriptRunning; }, 5000)
      .WaitFor(QStringLiteral("the run to end"), [] { return !Form14->ScriptRunning && !Form1->Running; }, 120000)
      .Then([typed] { EXPECT_EQ(Form14->Cell(1, 1), *typed) << "the value given in the box was not kept"; })
      // The run's end gives the main window the focus.
      .Then([] {
        Form14->close();
        Form4->hide();
      })
      .WaitFor(QStringLiteral("the script window closed"), [] { return !Form14->isVisible(); });
  EXPECT_TRUE(script.Run());
}

// The window manager shows the two untitled questions with a blank title, not the program's
// name: "New script" and the value box a release on a number cell opens.
TEST_F(ScriptWindow, UntitledQuestionsHaveABlankTitleOnTheDesktop) {
  auto titles = std::make_shared<QStringList>();
  Script script;
  OpenScriptWindow(script);
  script.Then([] {
    QMenuBar* bar = Form14->MainMenu1;
    Click(bar, bar->actionGeometry(Form14->Newscript1).center());
  });
  script.WaitFor(QStringLiteral("the new-script question"), [] { return ShownBox() && HasFocus(ShownBox()); })
      .Then([titles] { *titles << ServerTitle(ShownBox()); })
      .Then([] { ClickCentre(ShownBox()->button(QMessageBox::Cancel)); })
      .WaitFor(QStringLiteral("the question answered"), [] { return !ShownBox() && HasFocus(Form14); })
      .Then([] { Click(Cell(1, 1)); })
      .WaitFor(QStringLiteral("the value box"), [] { return Shown<QInputDialog>() && HasFocus(Shown<QInputDialog>()); })
      .Then([titles] { *titles << ServerTitle(Shown<QInputDialog>()); })
      .Then([] { Key("Escape"); })
      .WaitFor(QStringLiteral("the value box closed"), [] { return !Shown<QInputDialog>(); });
  CloseWindow(script, ProgramWindowNamed("Script"), ClosePath::AltF4);
  EXPECT_TRUE(script.Run());
  ASSERT_EQ(titles->size(), 2);
  for (const QString& title : *titles) EXPECT_TRUE(title.trimmed().isEmpty()) << "titled \"" << title.toStdString() << "\"";
}

}  // namespace
}  // namespace limnara::desktop
