/*
 * Drives the real source-modifications window through its handlers: sliders, preview dragging, the
 * preview timer, OK and closing. The forms are the program's global windows, so state passes from
 * test to test, and SetUp and TearDown bring it back to a known start. A test opens the window,
 * moves sliders with the mouse button simulated as up or down, and compares the source or the
 * preview with a picture built from the toolkit. ChangedSlider and the timer's interval tell
 * whether a change is waiting to be applied or shown.
 */
#include "drawing/source_modifications_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "app/main_window.h"
#include "app/program_fixture.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/program_windows.h"
#include "effects/median_histogram.h"
#include "effects/neighbourhood_filters.h"
#include "effects/tone.h"
#include "platform/language_messages.h"
#include "platform/timer.h"
#include "platform/trackbar.h"
#include "support/test_pictures.h"
#include "tools/batch_window.h"

namespace limnara {
namespace {

class SourceModificationsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureProgramStarted();
    savedButton_ = TForm4::LeftButtonDown();
    // The button state is replaced by a function that the tests can switch, since a real mouse
    // would make the slider handling unpredictable.
    TForm4::LeftButtonDown() = [] { return false; };
    Form1->Running = false;
    // The slider positions persist between showings, and opening the window resets them: a
    // slider left moved by an earlier test would come back marked as changed.
    Sliders(0, 0, 0, 0, 0);
    // Moving a slider with the button up marks it here, so the mark has to be cleared after the
    // sliders are reset, not before.
    Form11->ChangedSlider = -1;
    Form11->Timer1->SetInterval(0);
    Source(test::Noise(300, 200, 7));
  }
  void TearDown() override {
    // Stopped first, so that no preview tick is due while the window closes and the shared state
    // is put back.
    Form11->Timer1->SetInterval(0);
    if (Form11->isVisible()) Form11->Button1Click();
    Form1->Running = false;
    Form2->CancelRequested = false;
    TForm4::LeftButtonDown() = savedButton_;
    testing::NextAnswer() = MsgResult::Ok;
  }
  // Replaces the source picture and brings the image's fit and the recorded source size into line
  // with it; the three have to agree before the window is opened.
  static void Source(const Bitmap& picture) {
    Form1->SourceImage().Picture = picture;
    Form1->SourceImage().FitToPicture();
    Form1->SetSourceSize(picture.Width(), picture.Height());
  }
  // Opens the window as its command does and lets the activation's cancel request pass.
  static void Open() {
    Form1->ModifySourceImage1Click();
    testing::LetLoopWait();
    // With the timer off, a preview is computed when a test calls the tick itself and not at some
    // moment of the event loop.
    Form11->Timer1->SetInterval(0);
    Form2->CancelRequested = false;
  }
  // Sets the sliders from first to last. With the button up the last one that really moves stays
  // marked, so a call that changes all five leaves ChangedSlider at 5.
  static void Sliders(int b, int c, int s, int bs, int m) {
    Form11->TrackBar1->SetPosition(b);
    Form11->TrackBar2->SetPosition(c);
    Form11->TrackBar3->SetPosition(s);
    Form11->TrackBar4->SetPosition(bs);
    Form11->TrackBar5->SetPosition(m);
  }

 private:
  std::function<bool()> savedButton_;
};

TEST_F(SourceModificationsWindow, OkWithNothingToChangeStillRecordsOneSourceStep) {
  struct Case {
    const char* name;
    bool moveAndReturn;
  };
  for (const Case c : {Case{"no slider touched", false}, Case{"all back at 0 after a change", true}}) {
    SCOPED_TRACE(c.name);
    Open();
    if (c.moveAndReturn) {
      Form11->TrackBar3->SetPosition(40);
      Form11->TrackBar3->SetPosition(0);
      // The mark names the slider last moved, not one that differs from zero: it stays at 3
      // although the position is back at 0.
      EXPECT_EQ(Form11->ChangedSlider, 3);
    }
    const Bitmap before = Form1->SourceImage().Picture;
    const int steps = Form1->HistoryCount();
    Form11->Button2Click();
    EXPECT_TRUE(Form1->SourceImage().Picture.SamePixels(before));
    EXPECT_EQ(Form1->HistoryCount(), steps + 1);
    // The entries count from 1, so after the new step the count is also the index of the newest
    // entry.
    EXPECT_EQ(Form1->HistoryKinds()[Form1->HistoryCount()], 1);
    EXPECT_FALSE(Form11->isVisible());
    EXPECT_TRUE(Form4->isVisible());
  }
}

// With nothing marked to apply, OK still runs the chain as a preview: a slider moved with the
// button held (not marked) shows on the preview area, and the source stays as it was.
TEST_F(SourceModificationsWindow, OkWithNothingMarkedShowsTheChainInThePreview) {
  Open();
  TForm4::LeftButtonDown() = [] { return true; };
  Form11->TrackBar1->SetPosition(60);
  TForm4::LeftButtonDown() = [] { return false; };
  ASSERT_EQ(Form11->ChangedSlider, -1);
  const Bitmap source = Form1->SourceImage().Picture;
  Bitmap expected;
  // The expected preview follows the window's order: cut out the area, run the chain, draw the
  // frame. The frame has to be drawn again at the end because the chain works on the whole
  // cut-out, and brightness 60 would lighten the black edge.
  CopyPreviewArea(source, Form11->PreviewCropX, Form11->PreviewCropY, 150, expected);
  ModifyPicture(ProgramContext(), expected, Form11->Settings());
  DrawPreviewFrame(expected);
  Form11->Button2Click();
  EXPECT_TRUE(Form1->SourceImage().Picture.SamePixels(source));
  EXPECT_TRUE(Form11->Image1->Picture.SamePixels(expected));
  EXPECT_FALSE(Form11->isVisible());
  EXPECT_FALSE(Form1->Running);
}

TEST_F(SourceModificationsWindow, OkRunsEverySliderOverTheWholeSource) {
  Open();
  Sliders(12, -25, 30, 2, 1);
  ASSERT_EQ(Form11->ChangedSlider, 5);
  Bitmap expected = Form1->SourceImage().Picture;
  {
    EffectContext& ctx = ProgramContext();
    // Spelled out with the toolkit instead of ModifyPicture, so that the test also covers how
    // slider positions are read: median 1 is a window of 3, contrast -25 goes around level 127,
    // and sharpen 2 means two passes.
    expected = CreateMedianFiltered(ctx, expected, 3);
    AdjustBrightness(expected, 12);
    ContrastAroundLevel(expected, 127, -25);
    AdjustSaturation(ctx, expected, 30);
    Sharpen(expected);
    Sharpen(expected);
  }
  const int steps = Form1->HistoryCount();
  Form11->Button2Click();
  EXPECT_TRUE(Form1->SourceImage().Picture.SamePixels(expected));
  // Five moved sliders make one step in the history, so a single undo step covers them together.
  EXPECT_EQ(Form1->HistoryCount(), steps + 1);
  EXPECT_EQ(Form1->HistoryKinds()[Form1->HistoryCount()], 1);
  EXPECT_EQ(Form11->ChangedSlider, -1);
  EXPECT_FALSE(Form1->Running);
  // The drawing-parameters preview follows the new source.
  EXPECT_TRUE(Form4->isVisible());
  EXPECT_TRUE(Form4->Timer1->Active());
}

TEST_F(SourceModificationsWindow, ADragWithTheButtonHeldWaitsForTheRelease) {
  Open();
  TForm4::LeftButtonDown() = [] { return true; };
  Form11->TrackBar2->SetPosition(33);
  // The label follows the slider during the drag, while the mark and the timer stay untouched
  // until the release.
  EXPECT_EQ(Form11->Label2->text(), QStringLiteral("33"));
  EXPECT_EQ(Form11->ChangedSlider, -1);
  EXPECT_EQ(Form11->Timer1->Interval(), 0);
  TForm4::LeftButtonDown() = [] { return false; };
  // Called by hand because no real mouse event occurs. It finds the slider that was dragged and
  // starts the 200 ms wait for the preview.
  Form11->TBMouseUp();
  EXPECT_EQ(Form11->ChangedSlider, 2);
  EXPECT_EQ(Form11->Timer1->Interval(), 200);
}

TEST_F(SourceModificationsWindow, APreviewTickShowsTheChainOnTheDraggedAreaOnly) {
  Open();
  Form11->Image1MouseDown(100, 100);
  // The picture follows the mouse, so the crop moves the opposite way: from (110, 0), 30 pixels
  // left and up give (140, 30). That is inside the limits of 150 and 50 which a 300 x 200 source
  // allows.
  Form11->Image1MouseMove(70, 70);
  Form11->Image1MouseUp();
  EXPECT_EQ(Form11->PreviewCropX, 140);
  EXPECT_EQ(Form11->PreviewCropY, 30);
  EXPECT_EQ(Form11->Timer1->Interval(), 200);
  Sliders(-20, 15, 0, -4, 2);
  const Bitmap source = Form1->SourceImage().Picture;
  Bitmap expected;
  CopyPreviewArea(source, 140, 30, 150, expected);
  ModifyPicture(ProgramContext(), expected, Form11->Settings());
  DrawPreviewFrame(expected);
  // The tick is called directly instead of waiting for the timer. It must stop the timer itself,
  // or the same preview would be computed again and again.
  Form11->Timer1Timer();
  EXPECT_TRUE(Form11->Image1->Picture.SamePixels(expected));
  EXPECT_TRUE(Form1->SourceImage().Picture.SamePixels(source));
  EXPECT_EQ(Form11->Timer1->Interval(), 0);
  EXPECT_FALSE(Form1->Running);
}

TEST_F(SourceModificationsWindow, TheDragStaysOnTheSource) {
  struct Case {
    int w, h;
    QPoint towardsLeftTop, towardsRightBottom;  // the crop after a drag far each way
    bool firstAreaWhite;                         // the area at (110, 0) lies past the source
  };
  // The far corner is the source side less 150: 400 x 300 allows (250, 150), while 100 x 80 is
  // smaller than the area and holds it at (0, 0).
  const Case cases[] = {{100, 80, {0, 0}, {0, 0}, true}, {400, 300, {0, 0}, {250, 150}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    Source(test::Noise(c.w, c.h, 3));
    Open();
    // Leaves out the two-pixel frame on each side, 150 - 4 = 146, so that the black edge does not
    // spoil the test for white.
    Bitmap inside(146, 146);
    inside.canvas().BitBlt(0, 0, 146, 146, Form11->Image1->Picture, 2, 2);
    EXPECT_EQ(test::AllWhite(inside), c.firstAreaWhite);
    Form11->Image1MouseDown(0, 0);
    Form11->Image1MouseMove(-5000, -5000);
    EXPECT_EQ(QPoint(Form11->PreviewCropX, Form11->PreviewCropY), c.towardsRightBottom);
    // Still the same drag, without a release in between: having been held at one limit must not
    // keep the crop from reaching the other.
    Form11->Image1MouseMove(5000, 5000);
    EXPECT_EQ(QPoint(Form11->PreviewCropX, Form11->PreviewCropY), c.towardsLeftTop);
    Form11->Image1MouseUp();
    EXPECT_FALSE(Form11->PreviewPanning);
    Form11->Button1Click();
  }
}

TEST_F(SourceModificationsWindow, AStoppedApplyKeepsTheSourceAndRecordsNothing) {
  Open();
  Sliders(30, 0, 0, 0, 9);
  const Bitmap before = Form1->SourceImage().Picture;
  const int steps = Form1->HistoryCount();
  // The list and the answer are shared by all tests. Emptying the list lets the exact comparison
  // below count messages, and Ok is the answer that confirms the stop.
  testing::ShownMessages().clear();
  testing::NextAnswer() = MsgResult::Ok;
  bool sawRunning = false;
  int timerWhileApplying = -1;
  // The median lets events through: Esc, a second OK, Reset, a preview tick and the close box
  // arrive while it works.
  QTimer::singleShot(0, Form11, [&] {
    // Runs inside the apply, when the median first lets events through. If it came at another
    // time, sawRunning would be false and the test would fail.
    sawRunning = Form1->Running;
    Form11->Button2Click();
    Form11->Button3Click();
    Form11->Timer1->SetInterval(200);
    Form11->Timer1Timer();
    // Outside an apply a tick sets the interval to 0. Finding 200 here means that the tick left
    // the preview waiting.
    timerWhileApplying = Form11->Timer1->Interval();
    Form11->close();
    QTest::keyClick(Form11, Qt::Key_Escape);
  });
  Form11->Button2Click();
  EXPECT_TRUE(sawRunning);
  // Close box and Esc both arrive during the apply, yet the question may appear just once.
  EXPECT_EQ(testing::ShownMessages(), QStringList{LangMsgStopProcess});
  EXPECT_TRUE(Form1->SourceImage().Picture.SamePixels(before));
  EXPECT_EQ(Form1->HistoryCount(), steps);
  // The close request stops the apply but does not close the window, so the settings are still
  // there for another try.
  EXPECT_TRUE(Form11->isVisible());
  EXPECT_EQ(Form11->TrackBar5->Position(), 9) << "Reset ran during the apply";
  EXPECT_EQ(timerWhileApplying, 200) << "the preview tick should wait for the apply";
  EXPECT_FALSE(Form1->Running);

  // Nothing was applied, so OK applies the same settings again.
  Form11->Timer1->SetInterval(0);
  // The request from the stopped apply would otherwise still stand and could stop the next one as
  // well.
  Form2->CancelRequested = false;
  Form11->Button2Click();
  EXPECT_FALSE(Form1->SourceImage().Picture.SamePixels(before));
  EXPECT_EQ(Form1->HistoryCount(), steps + 1);
}

}  // namespace
}  // namespace limnara
