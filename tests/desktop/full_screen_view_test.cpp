// The full-screen view opens with a double-click on a picture and closes with one; the second
// click of the closing double-click, which lands on the main window's picture, must not open
// it again.
#include "app/full_screen_view.h"
#include "app/main_window_widgets.h"
#include "desktop/desktop_fixture.h"

namespace limnara::desktop {
namespace {

enum class Pane { Source, Result };

// The middle of the pane's picture on the screen.
QPoint PictureCentre(Pane pane) {
  const bool source = pane == Pane::Source;
  const TImage& image = source ? Form1->SourceImage() : Form1->ResultImage();
  QWidget* box = source ? Form1->PaintBox1() : Form1->PaintBox2();
  return box->mapToGlobal(QPoint(image.Left + image.Width / 2, image.Top + image.Height / 2));
}

class FullScreenView : public DesktopTest, public ::testing::WithParamInterface<Pane> {};

TEST_P(FullScreenView, DoubleClickThatClosesTheViewDoesNotOpenItAgain) {
  const Pane pane = GetParam();
  Script script;
  script.Then([pane] { DoubleClick(PictureCentre(pane)); });
  script.WaitFor(QStringLiteral("the full-screen view"), [] { return Form7->isVisible() && FrameRect(Form7).isValid(); })
      .Settle(300)
      // Where the view shows nothing but the main window's picture lies beneath.
      .Then([pane] { DoubleClick(PictureCentre(pane)); })
      .WaitFor(QStringLiteral("the view to close"), [] { return !Form7->isVisible(); })
      .Settle(800)
      .Then([] { EXPECT_FALSE(Form7->isVisible()) << "the view came back"; })
      .Then([] {
        if (Form7->isVisible()) Form7->close();
      });
  ExpectMainTakesInput(script, counter_);
  EXPECT_TRUE(script.Run());
}

INSTANTIATE_TEST_SUITE_P(BothPanes, FullScreenView, ::testing::Values(Pane::Source, Pane::Result),
                         [](const ::testing::TestParamInfo<Pane>& info) {
                           return std::string(info.param == Pane::Source ? "Source" : "Result");
                         });

}  // namespace
}  // namespace limnara::desktop
