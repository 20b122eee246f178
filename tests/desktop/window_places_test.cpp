// A window shown, hidden and shown again comes back where it was, frame and all; so does the
// drawing-parameters window back from its thumbnail, and a window after a colour dialog.
#include <QColorDialog>
#include <QElapsedTimer>

#include "desktop/program_windows.h"
#include "drawing/add_text_window.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/frames_window.h"

namespace limnara::desktop {
namespace {

// Only the top left corner counts, each coordinate with one pixel of slack: 100,50 matches 101,49
// but not 102,50. The size is not compared.
bool SamePlace(const QRect& a, const QRect& b) {
  return std::abs(a.left() - b.left()) <= 1 && std::abs(a.top() - b.top()) <= 1;
}

std::string Text(const QRect& r) {
  return std::to_string(r.left()) + "," + std::to_string(r.top()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

// The window's frame once it has stayed put for 300 ms: on a loaded machine the window manager
// may finish it a little after the window has the focus.
void RecordSteadyFrame(Script& script, QWidget* window, std::shared_ptr<QRect> place) {
  // Held by a shared pointer because the condition is polled long after this function has
  // returned.
  auto since = std::make_shared<QElapsedTimer>();
  script.WaitFor(QStringLiteral("the window's frame steady"), [window, place, since] {
    const QRect now = FrameRect(window);
    // The first poll finds the timer not started and so overwrites whatever place held before;
    // each later change restarts the count. A frame that last moves 200 ms in is accepted at about
    // 500 ms.
    if (!since->isValid() || now != *place) {
      *place = now;
      since->start();
      return false;
    }
    return since->elapsed() >= 300;
  }, 5000);
}

class WindowPlaces : public DesktopTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(WindowPlaces, ShownAgainComesBackToItsPlace) {
  const ProgramWindow& w = ProgramWindowNamed(GetParam());
  auto places = std::make_shared<std::vector<QRect>>();
  Script script;
  for (int showing = 0; showing < 3; ++showing) {
    OpenWindow(script, w);
    auto place = std::make_shared<QRect>();
    RecordSteadyFrame(script, w.window(), place);
    // The loop only queues steps, so the frame is copied out when this step runs, once the wait
    // before it has filled place.
    script.Then([places, place] { places->push_back(*place); });
    CloseWindow(script, w, ClosePath::AltF4);
  }
  EXPECT_TRUE(script.Run());
  // A script that fails early leaves fewer entries, and the assertion stops the test before they
  // are indexed.
  ASSERT_EQ(places->size(), 3u);
  for (size_t i = 1; i < places->size(); ++i)
    EXPECT_TRUE(SamePlace((*places)[0], (*places)[i])) << "showing " << i + 1 << ": " << Text((*places)[i])
                                                       << ", first: " << Text((*places)[0]);
}

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const ProgramWindow& w : ProgramWindows()) names.push_back(w.name);
  return names;
}

// gtest asks for the parameters before any test runs, so they are names, looked up again inside
// each test. They also end the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(EveryWindow, WindowPlaces, ::testing::ValuesIn(Names()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST_F(DesktopTest, ParametersWindowBackFromItsThumbnailComesBackToItsPlace) {
  auto first = std::make_shared<QRect>();
  Script script;
  script.Then([] { Form1->Sketchit1Click(); })
      .WaitFor(QStringLiteral("the drawing-parameters window"), [] { return FrameRect(Form4).isValid() && HasFocus(Form4); })
      .Settle(200)
      .Then([first] { *first = FrameRect(Form4); });
  // Each round is measured against the first place, not the one before, so that small drifts add
  // up: one pixel a round passes round 1 and fails in round 2.
  for (int round = 1; round <= 4; ++round) {
    // The pointer comes to the thumbnail once it is there, as a person's would.
    script.Then([] { MovePointer(QPoint(1270, 1010)); })
        .Then([] { Form4->Image7Click(); })
        .Settle(300)
        .Then([] { MovePointer(Form4->mapToGlobal(Form4->rect().center())); })
        .WaitFor(QStringLiteral("the window back at its place, round ") + QString::number(round),
                 [first] { return SamePlace(FrameRect(Form4), *first); }, 2000);
  }
  script.Then([] { Form4->hide(); });
  EXPECT_TRUE(script.Run()) << "first " << Text(*first) << ", now " << Text(FrameRect(Form4));
}


// Two colour dialogs answered, the window is where it was.
void ColourDialogsLeaveThePlace(Script& script, QWidget* window, std::function<QWidget*()> colourControl,
                                std::shared_ptr<QRect> place) {
  RecordSteadyFrame(script, window, place);
  for (int i = 0; i < 2; ++i) {
    // Calling colourControl inside the step reads the control when it is about to be clicked,
    // whereas window is fixed when the steps are queued and must exist by then.
    script.Then([colourControl] { ClickCentre(colourControl()); })
        .WaitFor(QStringLiteral("the colour dialog"), [] { return Shown<QColorDialog>() && HasFocus(Shown<QColorDialog>()); })
        .Then([] { Key("Escape"); })
        .WaitFor(QStringLiteral("the colour dialog closed"), [] { return !Shown<QColorDialog>(); })
        .Settle(200)
        .Then([window, place] { EXPECT_TRUE(SamePlace(FrameRect(window), *place)) << Text(FrameRect(window)); });
  }
}

// Both windows can share one place: steps run in order, and the second RecordSteadyFrame
// overwrites it at its first poll, after the checks on the first window are done.
TEST_F(DesktopTest, FramesAndAddTextWindowsStayPutOverColourDialogs) {
  auto place = std::make_shared<QRect>();
  Script script;
  OpenWindow(script, ProgramWindowNamed("Frames"));
  ColourDialogsLeaveThePlace(script, Form5, [] { return Form5->Shape1; }, place);
  CloseWindow(script, ProgramWindowNamed("Frames"), ClosePath::Ok);
  OpenWindow(script, ProgramWindowNamed("AddText"));
  ColourDialogsLeaveThePlace(script, Form9, [] { return Form9->BitBtn2; }, place);
  CloseWindow(script, ProgramWindowNamed("AddText"), ClosePath::Ok);
  EXPECT_TRUE(script.Run());
}

}  // namespace
}  // namespace limnara::desktop
