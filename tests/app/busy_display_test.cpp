// The busy animation, the busy cover over the main window and the full-screen view it shares
// its window with, and the busy display over the result picture during a brushstroke frame.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <set>

#include "app/busy_animation.h"
#include "app/full_screen_view.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/finishing.h"
#include "drawing/frames_window.h"
#include "drawing/program_windows.h"
#include "drawing/runs/frames.h"
#include "effects/program_pictures.h"
#include "platform/updown.h"
#include "platform/window_helpers.h"
#include "program_fixture.h"
#include "support/test_pictures.h"
#include "tools/batch_window.h"

namespace limnara {
namespace {

// Drives the program's real windows through three busy displays: the animation widget alone, Form7
// as either a dimmed cover or the full-screen view, and Image6 with Image7 laid over the result
// picture. The forms are globals shared between tests, so the fixture and the longer tests set
// flags, timers and sliders again when they finish. States that exist only for a moment are caught
// by letting the event loop run, either in a polling wait or through a zero-interval timer that
// looks on from inside a blocking call.
TEST(BusyAnimation, LoopsThroughDifferentFramesWhilePlayingAndHoldsWhenStopped) {
  testing::EnsureProgramStarted();
  BusyAnimation animation;
  animation.show();
  EXPECT_EQ(animation.size(), QSize(220, 15));
  const QImage first = animation.grab().toImage();
  std::set<int> seen{animation.Frame()};
  animation.Start();
  // Every frame comes, and after the last the first again.
  bool cameRound = false;
  int last = animation.Frame();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const int now = animation.Frame();
        // A frame number lower than the last one seen is the sign of a new round. Polling can miss
        // frames, so the wait goes on through further rounds until the set holds every one of
        // them.
        if (now < last) cameRound = true;
        last = now;
        seen.insert(now);
        return cameRound && static_cast<int>(seen.size()) == pictures::kBusyFrameCount;
      },
      30000));
  while (animation.Frame() == 0) QTest::qWait(5);
  // The wait above steps off frame 0, because the polling may have ended on the very frame that
  // was grabbed before Start().
  EXPECT_NE(animation.grab().toImage(), first) << "the frames look alike";
  animation.Stop();
  EXPECT_FALSE(animation.Playing());
  const int held = animation.Frame();
  // Four frame periods are long enough for an animation that still ran to move its frame number.
  QTest::qWait(4 * BusyAnimation::kFrameMs);
  EXPECT_EQ(animation.Frame(), held);
}

class Form7Test : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureProgramStarted();
    Form1->SetFullScreenShown(false);
    // The tests read this interval as the sign that the view was closed, so it has to start at 0.
    Form1->Timer2()->SetInterval(0);
  }
  void TearDown() override {
    Form7->HideCover();
    Form1->SetFullScreenShown(false);
    Form1->Timer2()->SetInterval(0);
  }
};

TEST_F(Form7Test, TheCoverIgnoresKeysAndClicksAndPlaysItsAnimationInTheMiddle) {
  Form7->PrepareCover(QRect(30, 40, 400, 300));
  EXPECT_FALSE(Form7->isVisible()) << "prepared, not yet shown";
  Form7->show();
  EXPECT_EQ(Opacity(Form7), 128);
  // The position is relative to the cover, so its own offset of 30, 40 plays no part. The halves
  // are whole numbers: 200 - 110 = 90 across and 150 - 7 = 143 down.
  EXPECT_EQ(Form7->Image2->geometry(), QRect(400 / 2 - 220 / 2, 300 / 2 - 15 / 2, 220, 15));
  EXPECT_TRUE(Form7->Image2->isVisible());
  EXPECT_TRUE(Form7->Image2->Playing());
  // SetUp has lowered the full-screen flag, and that makes the difference: with the flag raised,
  // the next test expects a key to close this same window.
  QTest::keyClick(Form7, Qt::Key_Escape);
  QTest::keyClick(Form7, Qt::Key_Space);
  QTest::mouseClick(Form7, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_TRUE(Form7->isVisible());
  // Its timer repaints it once and is spent.
  Form7->Timer1->SetInterval(10);
  ASSERT_TRUE(QTest::qWaitFor([] { return Form7->Timer1->Interval() == 0; }, 5000));
  EXPECT_TRUE(Form7->isVisible());

  Form7->HideCover();
  EXPECT_FALSE(Form7->isVisible());
  EXPECT_FALSE(Form7->Image2->Playing());
  EXPECT_TRUE(Form7->Image2->isHidden());
  // Closing the view sets this timer to 300, as the next test checks, so 0 shows that HideCover()
  // does not pass through that close.
  EXPECT_EQ(Form1->Timer2()->Interval(), 0) << "taking the cover away is no close of the view";
}

TEST_F(Form7Test, TheViewClosesOnAKeyOrAClickAndItsCloseArmsTheMainWindowsTimer) {
  struct Case {
    const char* what;
    bool fullScreen;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"key", true, [] { QTest::keyClick(Form7, Qt::Key_A); }},
      {"click beside the picture", true, [] { QTest::mouseClick(Form7, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2)); }},
      // The picture closes the window whatever the flag says.
      {"click on the picture", false,
       [] { QTest::mouseClick(Form7, Qt::LeftButton, Qt::NoModifier, Form7->Image1Rect.center()); }},
  };
  for (const Case& c : cases) {
    Form7->setGeometry(0, 0, 300, 200);
    Form7->Image1 = test::Numbered(100, 80);
    // The picture covers x 100 to 199 and y 60 to 139 of the 300 x 200 window, so a click at 2, 2
    // lands beside it and one at its centre, 149, 99, lands on it.
    Form7->Image1Rect = QRect(100, 60, 100, 80);
    Form7->Image1Visible = true;
    Form1->SetFullScreenShown(c.fullScreen);
    // Panning is switched on first so that the check after the close can see it end.
    Form1->SetPanning(true);
    Form7->show();
    EXPECT_TRUE(Form7->Image2->isHidden()) << c.what;
    c.act();
    EXPECT_FALSE(Form7->isVisible()) << c.what;
    EXPECT_FALSE(Form1->Panning()) << c.what;
    EXPECT_EQ(Form1->Timer2()->Interval(), 300) << c.what;
    // The handler is called directly instead of waiting out the 300 ms; once it has run, the
    // full-screen flag must be down.
    Form1->Timer2Timer();
    EXPECT_FALSE(Form1->FullScreenShown()) << c.what;
  }
  // Form7 outlives this test, so the numbered picture is taken out again.
  Form7->Image1Visible = false;
  Form7->Image1 = Bitmap();
}

TEST(ResultBusyDisplay, TheBrushstrokeFramePaintsUnderTheAnimationAndACoverOfTheResultsRectangle) {
  testing::EnsureProgramStarted();
  const Bitmap picture = test::Numbered(160, 120);
  Form1->SourceImage().Picture = picture;
  Form1->ResultImage().Picture = picture;
  Form1->ResultWidth = 160;
  Form1->ResultHeight = 120;
  Form1->SetSourceSize(Form1->ResultWidth, Form1->ResultHeight);
  Form1->ShowPicturesAtOwnSize();
  Form1->SetFrameStyle(kBrushstrokeFrame);
  Form5->UpDown1->SetPosition(40);
  Form4->CheckBox1->setChecked(true);
  Form2->CancelRequested = false;

  struct Seen {
    bool shown = false, playing = false, coverShown = false;
    QRect animation, cover, result;
  } seen;
  QTimer sample;
  // FinishRun() returns only after the display has gone, so the one chance to look is while it
  // serves events. A zero interval makes the timer due each time it does.
  sample.setInterval(0);
  QObject::connect(&sample, &QTimer::timeout, [&] {
    // Only the first sight is kept, and the geometry is copied, because the checks run after the
    // widgets are hidden again.
    if (seen.shown || !Form1->Image6()->isVisible()) return;
    seen = {true, Form1->Image6()->Playing(), Form1->Image7()->isVisible(), Form1->Image6()->geometry(),
            Form1->Image7()->geometry(), Form1->ResultImage().Bounds()};
  });
  sample.start();
  FinishRun(ProgramContext());
  sample.stop();
  // This comes before the checks because a failed ASSERT_TRUE leaves the test at once, and the
  // settings would then stay in place for later tests.
  Form4->CheckBox1->setChecked(false);
  Form1->SetFrameStyle(kSolidFrame);
  Form5->UpDown1->SetPosition(150);

  ASSERT_TRUE(seen.shown) << "no busy animation while the strokes were drawn";
  EXPECT_TRUE(seen.playing);
  EXPECT_TRUE(seen.coverShown);
  EXPECT_EQ(seen.cover, seen.result);
  EXPECT_EQ(seen.animation.size(), QSize(220, 15));
  EXPECT_EQ(seen.animation.top(), seen.result.top() + seen.result.height() / 2 - 15 / 2);
  // With a result 160 wide this is 80 - 110 = -30: the animation is wider than the picture and
  // starts 30 pixels to its left.
  EXPECT_EQ(seen.animation.left(), seen.result.left() + seen.result.width() / 2 - 220 / 2);
  EXPECT_FALSE(Form1->Image6()->isVisible());
  EXPECT_FALSE(Form1->Image6()->Playing());
  EXPECT_FALSE(Form1->Image7()->isVisible());
  EXPECT_FALSE(Form1->Running);
  EXPECT_FALSE(Form1->QuietRun);
}

TEST(ResultBusyDisplay, TheAnimationFollowsTheResultWhenThePaneIsLaidOutAgain) {
  testing::EnsureProgramStarted();
  Form1->ResultImage().Picture = test::Numbered(90, 70);
  Form1->ResultWidth = 90;
  Form1->ResultHeight = 70;
  Form1->ShowBusyAnimation(true);
  Form1->ShowResultCover(true);
  Form1->resize(Form1->width() + 40, Form1->height() + 20);
  // The layout is asked for directly, so the check does not depend on when the resize event
  // arrives.
  Form1->FormResize();
  const QRect result = Form1->ResultImage().Bounds();
  EXPECT_EQ(Form1->Image7()->geometry(), result);
  EXPECT_EQ(Form1->Image6()->pos(), QPoint(result.left() + 90 / 2 - 220 / 2, result.top() + 70 / 2 - 15 / 2));
  Form1->ShowResultCover(false);
  Form1->ShowBusyAnimation(false);
  // Takes back the 40 and 20 pixels added above, since the main window is shared.
  Form1->resize(Form1->width() - 40, Form1->height() - 20);
}

}  // namespace
}  // namespace limnara
