#include <QColorDialog>

#include "desktop/desktop_fixture.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/frames_window.h"

namespace limnara::desktop {
namespace {


class FramesWindow : public DesktopTest, public ::testing::WithParamInterface<ClosePath> {};

// The colour square opens a colour dialog above the window; after the dialog and the window
// are closed the program still takes input (it went deaf when the window's native window was
// made anew under its own modal loop).
TEST_P(FramesWindow, ColourDialogThenCloseLeavesTheProgramTakingInput) {
  const ClosePath path = GetParam();
  SCOPED_TRACE(Name(path));
  Script script;
  script.Then([] { Form4->show(); })
      .WaitFor(QStringLiteral("the drawing-parameters window"), [] { return FrameRect(Form4).isValid() && HasFocus(Form4); })
      .Then([] { ClickCentre(Form4->Button2); })
      .WaitFor(QStringLiteral("the frames window with the focus"), [] { return Form5->isVisible() && HasFocus(Form5); });
  for (bool accept : {false, true}) {
    script.Then([] { ClickCentre(Form5->Shape1); })
        .WaitFor(QStringLiteral("the colour dialog above the others with the focus"),
                 [] { return Shown<QColorDialog>() && AboveTheOthers(Shown<QColorDialog>()) && HasFocus(Shown<QColorDialog>()); })
        .Then([accept] { Key(accept ? "Return" : "Escape"); })
        .WaitFor(QStringLiteral("the colour dialog to close"), [] { return !Shown<QColorDialog>(); })
        .WaitFor(QStringLiteral("the frames window back with the focus"), [] { return HasFocus(Form5); });
  }
  script.Then([path] { CloseBy(path, Form5, Form5->Button1); });
  script.WaitFor(QStringLiteral("the frames window to close"), [] { return !Form5->isVisible(); });
  script.WaitFor(QStringLiteral("the drawing-parameters window back"), [] { return Form4->isVisible(); });
  script.Then([] { Form4->hide(); });
  ExpectMainTakesInput(script, counter_);
  EXPECT_TRUE(script.Run());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(EveryPath, FramesWindow,
                         ::testing::Values(ClosePath::Ok, ClosePath::Esc, ClosePath::CloseBox, ClosePath::AltF4));

}  // namespace
}  // namespace limnara::desktop
