// The full-screen view opens with a double-click on a picture and closes with one; the second
// click of the closing double-click, which lands on the main window's picture, must not open
// it again.
#include "app/full_screen_view.h"
#include "app/main_window_widgets.h"
#include "desktop/desktop_fixture.h"

namespace limnara::desktop {
namespace {

using FullScreenView = DesktopTest;

TEST_F(FullScreenView, DoubleClickThatClosesTheViewDoesNotOpenItAgain) {
  Script script;
  script.Then([] {
    DoubleClick(Form1->PaintBox1->mapToGlobal(
        QPoint(Form1->Image1_.Left + Form1->Image1_.Width / 2, Form1->Image1_.Top + Form1->Image1_.Height / 2)));
  });
  script.WaitFor(QStringLiteral("the full-screen view"), [] { return Form7->isVisible() && FrameRect(Form7).isValid(); })
      .Settle(300)
      .Then([] {
        // Where the view shows nothing but the main window's picture lies beneath.
        const QPoint under = Form1->PaintBox1->mapToGlobal(
            QPoint(Form1->Image1_.Left + Form1->Image1_.Width / 2, Form1->Image1_.Top + Form1->Image1_.Height / 2));
        DoubleClick(under);
      })
      .WaitFor(QStringLiteral("the view to close"), [] { return !Form7->isVisible(); })
      .Settle(800)
      .Then([] { EXPECT_FALSE(Form7->isVisible()) << "the view came back"; })
      .Then([] {
        if (Form7->isVisible()) Form7->close();
      });
  ExpectMainTakesInput(script, counter_);
  EXPECT_TRUE(script.Run());
}

}  // namespace
}  // namespace limnara::desktop
