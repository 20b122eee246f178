// A language chosen while the program runs lays the windows out again: every menu title of
// the main and the drawing-parameters windows stays in sight in its bar (with the taller
// letters of some languages the titles used to fold away behind the bar's "»").
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include "app/language_pass.h"
#include "desktop/desktop_fixture.h"
#include "desktop/program_windows.h"
#include "drawing/drawing_parameters_window.h"

namespace limnara::desktop {
namespace {

// The titles of the bar that lie outside it, or behind its extension button.
QStringList HiddenTitles(QMenuBar* bar) {
  QStringList hidden;
  const auto* extension = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
  const bool folded = extension && extension->isVisible();
  for (QAction* a : bar->actions()) {
    if (!a->isVisible() || a->isSeparator()) continue;
    const QRect r = bar->actionGeometry(a);
    if (folded || r.isEmpty() || !bar->rect().contains(r))
      hidden << QStringLiteral("%1 at %2,%3 %4x%5 in a bar of %6x%7 (wants %8)%9")
                    .arg(a->text())
                    .arg(r.x())
                    .arg(r.y())
                    .arg(r.width())
                    .arg(r.height())
                    .arg(bar->width())
                    .arg(bar->height())
                    .arg(bar->sizeHint().height())
                    .arg(folded ? QStringLiteral(", folded") : QString());
  }
  return hidden;
}

using Languages = DesktopTest;

TEST_F(Languages, EveryMenuTitleStaysInSightAfterEachLanguageCommand) {
  const QList<QAction*> commands = Form1->Changelangage1()->actions();
  ASSERT_EQ(commands.size(), 24);
  Script script;
  script.Then([] { Form1->Sketchit1Click(); })
      .WaitFor(QStringLiteral("the drawing-parameters window"), [] { return Form4->isVisible(); });
  for (QAction* command : commands) {
    script.Then([command] { command->trigger(); })
        .Settle(100)
        .Then([command] {
          EXPECT_EQ(HiddenTitles(Form1->ActionMainMenuBar1()).join(QStringLiteral("; ")).toStdString(), "")
              << "main window, " << command->text().toStdString();
          EXPECT_EQ(HiddenTitles(Form4->MainMenu1).join(QStringLiteral("; ")).toStdString(), "")
              << "drawing parameters, " << command->text().toStdString();
        });
  }
  script.Then([] {
    SetLanguage(QStringLiteral("English"));
    Form4->hide();
  });
  EXPECT_TRUE(script.Run());
}

// Qt's own buttons speak the interface language: in French the stop question asked by Esc
// during a drawing offers "OK" and "Annuler".
TEST_F(Languages, StopQuestionButtonsSpeakFrench) {
  auto buttons = std::make_shared<QStringList>();
  Script script;
  script.Then([] { SetLanguage(QStringLiteral("French")); });
  ChooseEffect(script, TEffectKind::Painting4);
  script.Then([] { ClickCentre(Form4->SpeedButton1); })
      .WaitFor(QStringLiteral("the drawing under way, the main window with the focus"),
               [] { return Form1->Running && Form1->RunDisplayShown() && HasFocus(Form1); }, 10000)
      .Then([] { Key("Escape"); })
      .WaitFor(QStringLiteral("the stop question"), [] { return BoxOnTopWithFocus(); })
      .Then([buttons] {
        for (QAbstractButton* b : ShownBox()->buttons()) *buttons << b->text().remove(QLatin1Char('&'));
        ClickCentre(ShownBox()->button(QMessageBox::Ok));
      })
      .WaitFor(QStringLiteral("the drawing stopped"), [] { return !Form1->Running && !ShownBox(); }, 60000)
      .Then([] {
        SetLanguage(QStringLiteral("English"));
        Form4->hide();
      });
  EXPECT_TRUE(script.Run());
  buttons->sort();
  EXPECT_EQ(buttons->join(QStringLiteral(", ")).toStdString(), "Annuler, OK");
}

}  // namespace
}  // namespace limnara::desktop
