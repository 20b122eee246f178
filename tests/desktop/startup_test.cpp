/*
 * Waits for the main window to have the focus, with no click sent first, then checks that it takes
 * input.
 */
#include "desktop/desktop_fixture.h"

namespace limnara::desktop {
namespace {

using Start = DesktopTest;

TEST_F(Start, MainWindowIsShownWithTheFocusAndTakesInput) {
  Script script;
  script.WaitFor(QStringLiteral("the main window to have the focus"), [] { return HasFocus(Form1); });
  ExpectMainTakesInput(script, counter_);
  EXPECT_TRUE(script.Run());
}

}  // namespace
}  // namespace limnara::desktop
