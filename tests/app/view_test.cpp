/*
 * Drives the main window's view by hand and reads back positions, zoom and pixels: the two panes
 * and the split between them, panning, the stop marker, the keys and the full screen view. Input
 * goes in as Qt events or as direct calls of the handlers, and timer ticks are mostly called by
 * the test, so the results do not hang on real time. The View fixture sets the shared main window
 * to a known state before each of its tests. Pane contents are read through Compose, which gives
 * the image without waiting for a paint. Tests that change zoom, flags or text boxes often put
 * them back, since the window outlives them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "app/full_screen_view.h"
#include "app/main_window_widgets.h"
#include "app/pane_background.h"
#include "drawing/retouch_brush_window.h"
#include "program_fixture.h"
#include "tools/batch_window.h"

namespace limnara {
namespace {

using testing::ShownMessages;

class View : public ::testing::Test {
 protected:
  // The flags and the split are reset before the width, so that a resize lays out the panes from
  // the middle and with no run or retouching in the way.
  void SetUp() override {
    testing::EnsureProgramStarted();
    testing::AnswerBoxes();
    ShownMessages().clear();
    Form1->Running = false;
    Form1->RetouchMode = false;
    Form1->SetSplitOffset(0);
    SetClientWidth(1200);
  }
  // A window that is minimised or maximised would not take the size, hence showNormal first. A
  // failing ASSERT leaves this helper but not the test that called it.
  static void SetClientWidth(int width) {
    Form1->showNormal();
    Form1->resize(width, 800);
    ASSERT_EQ(Form1->ClientWidth(), width);
  }
  // The widget a key goes to first.
  static QWidget* KeyTarget() {
    // Keys are sent to the focused child where there is one, so the tests also cover the way from
    // that child to the window's own handling.
    QWidget* focus = Form1->focusWidget();
    return focus ? focus : Form1;
  }
  static void Wheel(QWidget* target, int delta) {
    const QPointF at(10, 10);
    // The turn goes in as the vertical angle, where 120 is one notch of a common wheel and a
    // positive value is a turn away from the user. sendEvent returns after the event has been
    // handled, so the result can be read at once.
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
  }
  // A picture large enough to pan freely, at 100 %.
  static void LoadLargePicture(int w = 3000, int h = 2000) {
    // The order matters: the display sizes follow from the zoom and the new bitmaps, and centring
    // comes last because it needs those sizes.
    Form1->SetZoom(100);
    Form1->Image1() = Bitmap(w, h);
    Form1->Image2() = Bitmap(w, h);
    Form1->SourceImage().FitToPicture();
    Form1->ResultImage().FitToPicture();
    Form1->ResultWidth = w;
    Form1->ResultHeight = h;
    Form1->SetSourceSize(Form1->ResultWidth, Form1->ResultHeight);
    Form1->CenterImages();
  }
};

TEST_F(View, LayoutFollowsTheClientWidth) {
  struct Case {
    int cw;
    int sourceWidth, resultLeft, resultWidth, splitterLeft, icon15Left;
  };
  // At 1000 the source pane covers 7 to 500, the splitter starts at 496 and the result pane at
  // 503. At 1001 the odd pixel goes to the result pane, 493 instead of 492, and the source pane
  // keeps its width. At 1400 both have grown by 200.
  const Case cases[] = {
      {1000, 493, 503, 492, 496, 1000 - 9 - 37 - 76},
      {1001, 493, 503, 493, 496, 1001 - 9 - 37 - 76},
      {1400, 693, 703, 692, 696, 1400 - 9 - 37 - 76},
  };
  for (const Case& c : cases) {
    SetClientWidth(c.cw);
    EXPECT_EQ(Form1->ScrollBox1()->x(), 7) << c.cw;
    EXPECT_EQ(Form1->ScrollBox1()->width(), c.sourceWidth) << c.cw;
    EXPECT_EQ(Form1->ScrollBox2()->x(), c.resultLeft) << c.cw;
    EXPECT_EQ(Form1->ScrollBox2()->width(), c.resultWidth) << c.cw;
    EXPECT_EQ(Form1->ResizeImage()->x(), c.splitterLeft) << c.cw;
    EXPECT_EQ(Form1->ResizeImage()->width(), 8);
    EXPECT_EQ(Form1->icon()[15]->x(), c.icon15Left) << c.cw;
    EXPECT_EQ(Form1->icon()[1]->x(), 5);
    EXPECT_EQ(Form1->icon()[14]->x(), 497);
    EXPECT_EQ(Form1->Panel1()->width(), c.cw - 9);
    EXPECT_EQ(Form1->Panel2()->width(), c.cw - 9);
    EXPECT_EQ(Form1->Panel2()->y(), Form1->ScrollBox1()->y() + Form1->ScrollBox1()->height() + 5);
    EXPECT_EQ(Form1->ScrollBox1()->height(),
              Form1->ClientHeight() - 50 - 20 - Form1->ActionMainMenuBar1()->height() - 21);
    // The frame lies one pixel outside the result pane on each side.
    EXPECT_EQ(Form1->Shape2(), Form1->ScrollBox2()->geometry().adjusted(-1, -1, 1, 1));
  }
  EXPECT_EQ(Form1->minimumWidth(), 770);
  EXPECT_EQ(Form1->minimumHeight(), 110);
}

TEST_F(View, TheSplitStopsShortOfEitherSideAndResetsToTheMiddle) {
  for (int cw : {1000, 1001}) {
    SetClientWidth(cw);
    // Setting the offset stores it as it is; the layout is what limits it. For 1000 the limit is
    // 500 - 10 = 490, and the source pane keeps 493 - 490 = 3 pixels. The other way the result
    // pane keeps 492 - 490 = 2, or 3 with the odd pixel of 1001.
    Form1->SetSplitOffset(5000);
    Form1->FormResize();
    EXPECT_EQ(Form1->SplitOffset(), cw / 2 - 10);
    EXPECT_EQ(Form1->ScrollBox1()->width(), 3);
    Form1->SetSplitOffset(-5000);
    Form1->FormResize();
    EXPECT_EQ(Form1->ScrollBox2()->width(), 2 + cw % 2);
  }
  // Dragged: the split goes where the mouse is let go.
  SetClientWidth(1000);
  Form1->SetSplitOffset(0);
  Form1->FormResize();
  // The mouse position counts from the splitter's left edge, which lies at 496: 496 - 96 = 400,
  // and 500 - 400 gives an offset of 100. A positive offset is a split left of the middle.
  Form1->ResizeImageMouseUp(-96);
  EXPECT_EQ(Form1->SplitOffset(), 500 - 496 + 96);
  Form1->ResizeImageDblClick();
  // The release that ends a double click must not count as a drag; taken as one it would leave an
  // offset of 500 - 496 - 3 = 1.
  Form1->ResizeImageMouseUp(3);
  EXPECT_EQ(Form1->SplitOffset(), 0);
  // The arrow keys send it to the far sides and back.
  QTest::keyRelease(KeyTarget(), Qt::Key_Right);
  // The keys work on release and go straight to the limit that the layout allows, 490 to either
  // side.
  EXPECT_EQ(Form1->SplitOffset(), 10 - 500);
  QTest::keyRelease(KeyTarget(), Qt::Key_Left);
  EXPECT_EQ(Form1->SplitOffset(), 500 - 10);
  QTest::keyRelease(KeyTarget(), Qt::Key_Up);
  EXPECT_EQ(Form1->SplitOffset(), 0);
}

TEST_F(View, ZoomStepsFromTheToolbarIcons) {
  const int x15 = Form1->icon()[15]->x() + 10, x16 = Form1->icon()[16]->x() + 10, x17 = Form1->icon()[17]->x() + 10;
  ASSERT_EQ(Form1->IconIndexAt(x15), 15);
  ASSERT_EQ(Form1->IconIndexAt(x16), 16);
  ASSERT_EQ(Form1->IconIndexAt(x17), 17);
  ASSERT_EQ(Form1->IconIndexAt(Form1->icon()[9]->x() + 4 + 30), 9);
  struct Case {
    int x, from, to;
  };
  // Zooming out takes 10 off up to 100 and 100 off above it, so 110 goes to 10. Zooming in adds
  // 100. A step that would leave the range of 5 to 1000 is refused, not shortened: 14 stays
  // because 4 is too small, 950 because 1050 is too large.
  const Case cases[] = {{x15, 100, 90},   {x15, 110, 10},  {x15, 14, 14}, {x15, 350, 250},
                        {x17, 900, 1000}, {x17, 950, 950}, {x17, 5, 105}};
  for (const Case& c : cases) {
    Form1->SetZoom(c.from);
    Form1->highlightMouseDown(c.x, Qt::RightButton);
    // The right button makes its one step on release, so pressing it must not start the continuous
    // zoom.
    EXPECT_FALSE(Form1->Timer3()->Active());
    Form1->highlightMouseUp(c.x, Qt::RightButton);
    EXPECT_EQ(Form1->Zoom(), c.to) << c.from;
  }
  Form1->SetZoom(333);
  Form1->highlightMouseUp(x16, Qt::LeftButton);
  EXPECT_EQ(Form1->Zoom(), 100);
  // The left button holds a continuous zoom until it is let go.
  Form1->highlightMouseDown(x17, Qt::LeftButton);
  EXPECT_TRUE(Form1->Timer3()->Active());
  // The toolbar zoom ticks every 10 ms, the keypad zoom in the next test every 25.
  EXPECT_EQ(Form1->Timer3()->Interval(), 10);
  Form1->highlightMouseUp(x17, Qt::LeftButton);
  EXPECT_FALSE(Form1->Timer3()->Active());
  EXPECT_EQ(Form1->ZoomDirection(), -1);
}

TEST_F(View, HoldingKeypadPlusZoomsWithGrowingStepsAndStartsSmallAgain) {
  Form1->SetZoom(100);
  QTest::keyPress(KeyTarget(), Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_TRUE(Form1->ZoomKeyHeld());
  EXPECT_EQ(Form1->Timer3()->Interval(), 25);
  std::vector<int> zooms;
  for (int i = 0; i < 5; ++i) {
    // The ticks are called directly, and the event loop does not run in between, so the real timer
    // adds none of its own.
    Form1->Timer3Timer();
    zooms.push_back(Form1->Zoom());
  }
  // The steps are 3, 3, 3, 4 and 4: the growth starts slowly and shows from the fourth tick on.
  EXPECT_EQ(zooms, (std::vector<int>{103, 106, 109, 113, 117}));
  // A repeat of the held key changes nothing.
  QTest::keyPress(KeyTarget(), Qt::Key_Minus, Qt::KeypadModifier);
  // Minus is pressed while plus is still held, and the first key keeps the direction.
  EXPECT_EQ(Form1->ZoomDirection(), 3);
  QTest::keyRelease(KeyTarget(), Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_FALSE(Form1->ZoomKeyHeld());
  EXPECT_FALSE(Form1->Timer3()->Active());
  // Without this reset the next hold would begin with the large steps of the last one.
  EXPECT_EQ(Form1->ZoomAcceleration(), 1);

  // At the ends of the range, 5 and 1000, a tick leaves the zoom where it is.
  Form1->SetZoom(5);
  QTest::keyPress(KeyTarget(), Qt::Key_Minus, Qt::KeypadModifier);
  Form1->Timer3Timer();
  EXPECT_EQ(Form1->Zoom(), 5);
  QTest::keyRelease(KeyTarget(), Qt::Key_Minus, Qt::KeypadModifier);
  Form1->SetZoom(1000);
  QTest::keyPress(KeyTarget(), Qt::Key_Plus, Qt::KeypadModifier);
  Form1->Timer3Timer();
  EXPECT_EQ(Form1->Zoom(), 1000);
  QTest::keyRelease(KeyTarget(), Qt::Key_Plus, Qt::KeypadModifier);
  // While a run goes on the zoom keys do nothing.
  Form1->Running = true;
  QTest::keyPress(KeyTarget(), Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_FALSE(Form1->ZoomKeyHeld());
  Form1->Running = false;
}

TEST_F(View, TheWheelZoomsByFiveWhateverTheTurn) {
  Form1->SetZoom(100);
  Wheel(Form1->PaintBox1(), 120);
  EXPECT_EQ(Form1->Zoom(), 105);
  // Three notches in one event still change the zoom by 5, and so does the eighth of a notch
  // below: the direction counts, not the amount.
  Wheel(Form1->PaintBox2(), -360);
  EXPECT_EQ(Form1->Zoom(), 100);
  Wheel(Form1->Panel1(), 15);
  EXPECT_EQ(Form1->Zoom(), 105);
  Form1->Running = true;
  Wheel(Form1->PaintBox1(), 120);
  EXPECT_EQ(Form1->Zoom(), 105);
  Form1->Running = false;
  // In retouch mode it sizes the brush instead, also while running.
  Form1->RetouchMode = true;
  Form1->Running = true;
  // Turning away from the user makes the brush smaller, from 30 to 25. The other way, 197 + 5
  // would be 202 and stops at 199.
  Form13->TrackBar1->SetPosition(30);
  Wheel(Form1->PaintBox2(), 120);
  EXPECT_EQ(Form13->TrackBar1->Position(), 25);
  Form13->TrackBar1->SetPosition(197);
  Wheel(Form1->PaintBox2(), -120);
  EXPECT_EQ(Form13->TrackBar1->Position(), 199);
  // The zoom has not moved while the wheel was sizing the brush.
  EXPECT_EQ(Form1->Zoom(), 105);
}

TEST_F(View, TypedZoom) {
  Form1->SetZoom(100);
  Form1->Label2Click();
  ASSERT_TRUE(Form1->SkinEdit1()->isVisible());
  EXPECT_EQ(Form1->SkinEdit1()->text(), "100");
  // One value below the range, one above it and one that is no number. Each is turned down and the
  // box stays open for another try.
  for (const char* typed : {"3", "1001", ""}) {
    Form1->SkinEdit1()->setText(typed);
    QTest::keyClick(Form1->SkinEdit1(), Qt::Key_Return);
    EXPECT_EQ(Form1->Zoom(), 100) << typed;
    EXPECT_TRUE(Form1->SkinEdit1()->isVisible());
  }
  Form1->SkinEdit1()->setText("250");
  QTest::keyClick(Form1->SkinEdit1(), Qt::Key_Return);
  EXPECT_EQ(Form1->Zoom(), 250);
  EXPECT_FALSE(Form1->SkinEdit1()->isVisible());
  Form1->Label2Click();
  // Escape closes the box without a value having been entered.
  QTest::keyClick(Form1->SkinEdit1(), Qt::Key_Escape);
  EXPECT_FALSE(Form1->SkinEdit1()->isVisible());
}

TEST_F(View, ZoomKeepsEachPictureCentredAndInsideItsPane) {
  LoadLargePicture(1000, 600);
  Form1->SetZoom(100);
  // Taken before the zoom changes, as the reference for where the middle was.
  const QPoint centre = Form1->SourceImage().Bounds().center();
  Form1->SetZoom(200);
  EXPECT_EQ(Form1->SourceImage().Width, 2000);
  EXPECT_EQ(Form1->SourceImage().Height, 1200);
  // One pixel of tolerance, because halving a size or a distance in whole numbers can round either
  // way.
  EXPECT_NEAR(Form1->SourceImage().Bounds().center().x(), centre.x(), 1);
  Form1->SetZoom(10);
  EXPECT_EQ(Form1->SourceImage().Width, 100);
  // Smaller than its pane: wholly inside it.
  EXPECT_GE(Form1->SourceImage().Left, 0);
  EXPECT_LE(Form1->SourceImage().Left + 100, Form1->ScrollBox1()->width());
}

TEST_F(View, BoundingAPictureInItsPane) {
  LoadLargePicture(200, 100);
  // The reference stays good across the second load below, which changes this same object in
  // place.
  TImage& img = Form1->SourceImage();
  const int paneW = Form1->ScrollBox1()->width(), paneH = Form1->ScrollBox1()->height();
  // A picture smaller than the pane must lie inside it: -50 comes back to 0, and a top at the
  // pane's lower edge moves up by the picture's height.
  img.Left = -50;
  img.Top = paneH;
  Form1->BoundImages();
  EXPECT_EQ(img.Left, 0);
  EXPECT_EQ(img.Top, paneH - 100);
  LoadLargePicture(3000, 2000);
  // For a picture larger than the pane the rule turns round: it must cover the pane. A left of 40
  // would leave a gap and goes to 0; a top of -5000 is pulled back until the lower edges meet.
  img.Left = 40;
  img.Top = -5000;
  Form1->BoundImages();
  EXPECT_EQ(img.Left, 0);
  EXPECT_EQ(img.Top, paneH - 2000);
  img.Left = -9000;
  Form1->BoundImages();
  EXPECT_EQ(img.Left, paneW - 3000);
}

TEST_F(View, PanningCarriesOnWithInertia) {
  LoadLargePicture();
  // Well away from the edges, so that the drag and the glide after it are not cut short by the
  // bounds.
  Form1->SourceImage().Left = -1200;
  Form1->SourceImage().Top = -800;
  Form1->ResultImage().Left = -1200;
  Form1->ResultImage().Top = -800;
  // A fast drag: the press, a step of 10 and the release start the inertia at twice that.
  Form1->ImageMouseDown(Qt::LeftButton, QPoint(500, 500));
  EXPECT_TRUE(Form1->Panning());
  Form1->ImageMouseMove(QPoint(510, 510));
  // Dragging on one pane moves the pictures of both, which keeps the same part in view on either
  // side.
  EXPECT_EQ(Form1->SourceImage().Left, -1190);
  EXPECT_EQ(Form1->ResultImage().Top, -790);
  Form1->ImageMouseUp();
  EXPECT_FALSE(Form1->Panning());
  EXPECT_TRUE(Form1->AccelTimer()->Active());
  EXPECT_EQ(Form1->AccelTimer()->Interval(), 100);
  ASSERT_EQ(Form1->PanVelocityX(), 20);
  // The ticks are driven by hand; the timer's own countdown is held meanwhile.
  Form1->AccelTimer()->SetEnabled(false);
  std::vector<int> steps;
  int last = Form1->SourceImage().Left;
  // The glide ends by setting its interval to 0. The limit of 30 keeps the loop from running on if
  // that never happens.
  while (Form1->AccelTimer()->Interval() != 0 && steps.size() < 30) {
    Form1->AccelTimerTimer();
    steps.push_back(Form1->SourceImage().Left - last);
    last = Form1->SourceImage().Left;
  }
  // Each tick moves less than the one before, 93 pixels in all after a drag of 10.
  EXPECT_EQ(steps, (std::vector<int>{20, 17, 14, 11, 9, 7, 5, 4, 3, 2, 1}));
  Form1->AccelTimer()->SetEnabled(true);
  // A slow drag leaves no inertia; on the result pane the bar is lower.
  Form1->ImageMouseDown(Qt::LeftButton, QPoint(0, 0));
  Form1->ImageMouseMove(QPoint(5, 5));
  Form1->ImageMouseUp();
  // A last step of 5 is too slow for inertia on the source pane, while a step of 4 is enough on
  // the result pane below.
  EXPECT_FALSE(Form1->AccelTimer()->Active());
  Form1->Image2MouseDown(Qt::LeftButton, QPoint(0, 0), QPoint(0, 0));
  Form1->Image2MouseMove(Qt::LeftButton, QPoint(4, -4), QPoint(4, -4));
  Form1->Image2MouseUp(Qt::LeftButton, QPoint(4, -4), QPoint(4, -4));
  EXPECT_TRUE(Form1->AccelTimer()->Active());
  EXPECT_FALSE(Form1->ShowResultHint());
  // A tick while a pane is held does nothing.
  Form1->SetPanning(true);
  // With a pane held, the hand decides the position, so a tick of the glide must not move the
  // picture.
  const int held = Form1->SourceImage().Left;
  Form1->AccelTimerTimer();
  EXPECT_EQ(Form1->SourceImage().Left, held);
  Form1->SetPanning(false);
  // Stops the glide, which would otherwise go on moving pictures in later tests.
  Form1->AccelTimer()->SetInterval(0);
}

TEST_F(View, TheStopMarkerFollowsTheMouseAlongTheStatusPanel) {
  const int w = Form1->Panel2()->width();
  Form1->StopCursorMouseMove(300);
  // No button has been pressed yet, so moving over the panel leaves the number alone.
  EXPECT_EQ(Form1->StopPercentEdit()->text(), "100");
  Form1->StopCursorMouseDown();
  Form1->StopCursorMouseMove(w / 2 + 5);
  EXPECT_EQ(Form1->StopCursor()->x(), w / 2 - 5);
  // The panel is 1191 wide here, so the mouse is at 595 + 5 = 600 and the marker's left edge at
  // 590. The percentage counts from 605: 605 * 100 / 1191 = 50, rounded down.
  EXPECT_EQ(Form1->StopPercentEdit()->text(), QString::number((w / 2 + 10) * 100 / w));
  Form1->StopCursorMouseMove(w + 500);
  EXPECT_EQ(Form1->StopPercentEdit()->text(), "100");
  Form1->StopCursorMouseMove(-500);
  // Past the left end the marker stops 5 pixels before the panel.
  EXPECT_EQ(Form1->StopCursor()->x(), Form1->Panel2()->x() - 5);
  Form1->StopCursorMouseMove(w * 40 / 100 - 5);
  Form1->StopCursorMouseUp();
  // The number is read back instead of being taken as 40: with 1191 pixels the mouse is at 471,
  // and 476 * 100 / 1191 rounds down to 39.
  const QString percent = Form1->StopPercentEdit()->text();
  EXPECT_EQ(Form1->StopPercent(), percent.toInt());
  // The layout puts the marker back at its number.
  Form1->FormResize();
  // The layout works back from the whole percentage, so the marker may jump a little from where it
  // was let go: 39 gives 464 - 10 = 454.
  EXPECT_EQ(Form1->StopCursor()->x(), percent.toInt() * w / 100 - 10);
  // Back to 100, the value that the test expects when it begins.
  Form1->StopPercentEdit()->setText("100");
  Form1->FormResize();
}

TEST_F(View, EndEscAndTheRunningFlag) {
  Form1->SetSaveParametersInFilename(false);
  QTest::keyRelease(KeyTarget(), Qt::Key_End);
  QTest::keyRelease(KeyTarget(), Qt::Key_End);
  // Each release of End flips the setting, so two of them also leave it as it was.
  EXPECT_EQ(ShownMessages(), (QStringList{"Long filenames ON", "Long filenames OFF"}));
  ShownMessages().clear();
  QTest::keyPress(KeyTarget(), Qt::Key_Escape);
  EXPECT_TRUE(ShownMessages().isEmpty());
  Form1->Running = true;
  // With the batch window open, Esc on the main window asks nothing, even during a run.
  Form2->show();
  QTest::keyPress(KeyTarget(), Qt::Key_Escape);
  EXPECT_TRUE(ShownMessages().isEmpty());
  Form2->hide();
  Form2->CancelRequested = false;
  // Cancel lets the run go on and leaves the flag down; Ok raises it. It is lowered beforehand so
  // that an old value cannot pass for the answer.
  testing::NextAnswer() = MsgResult::Cancel;
  QTest::keyPress(KeyTarget(), Qt::Key_Escape);
  EXPECT_EQ(ShownMessages(), QStringList{"Do you really wish to stop the process?"});
  EXPECT_FALSE(Form2->CancelRequested);
  testing::NextAnswer() = MsgResult::Ok;
  QTest::keyPress(KeyTarget(), Qt::Key_Escape);
  EXPECT_TRUE(Form2->CancelRequested);
  Form1->Running = false;
}

TEST(FullScreenFit, FittedUnlessTheShapesAreClose) {
  // Screen first, then picture. The square takes the full height of 1080 and is centred: (1920 -
  // 1080) / 2 = 420.
  EXPECT_EQ(FullScreenFit(1920, 1080, 1000, 1000), QRect(420, 0, 1080, 1080));
  // Here the shapes are 1.6 and about 1.78, close enough for the picture to be stretched over the
  // whole screen.
  EXPECT_EQ(FullScreenFit(1920, 1200, 1600, 900), QRect(0, 0, 1920, 1200));
  // An exact third of 1920 would be 640. The 633 expected here agrees with a ratio in whole per
  // cent: 1920 * 33 / 100 = 633, centred at (1080 - 633) / 2 = 223.
  EXPECT_EQ(FullScreenFit(1920, 1080, 3000, 1000), QRect(0, 223, 1920, 633));
  // Tall on a wide screen fills the height; a very wide strip stays within the width.
  EXPECT_EQ(FullScreenFit(1920, 1080, 500, 1000), QRect(690, 0, 540, 1080));
  // So flat a picture comes out with no height at all; the result is an empty rectangle at the
  // middle row, not a failure.
  EXPECT_EQ(FullScreenFit(1000, 1000, 30000, 1), QRect(0, 500, 1000, 0));
}

TEST(PaneBackground, StripesAndAShadowThatFades) {
  Bitmap ground(64, 48);
  // The last argument chooses the dark look. The pixels are picked from different stripes, so an
  // even fill would not pass.
  DrawPaneBackground(ground, 0, true);
  EXPECT_EQ(ground.canvas().Pixel(0, 10), RGB(50, 50, 50));
  EXPECT_EQ(ground.canvas().Pixel(3, 10), RGB(44, 44, 44));
  DrawPaneBackground(ground, 0, false);
  EXPECT_EQ(ground.canvas().Pixel(0, 5), RGB(154, 154, 154));
  EXPECT_EQ(ground.canvas().Pixel(8, 5), RGB(156, 156, 156));
  EXPECT_EQ(ground.canvas().Pixel(4, 5), RGB(171, 171, 173));

  EXPECT_EQ(ShadowDepth(140), 4);
  EXPECT_EQ(ShadowDepth(350), 7);
  EXPECT_EQ(ShadowDepth(30), 0);
  Bitmap plain(100, 100);
  plain.Fill(RGB(200, 200, 200));
  // The picture covers rows 10 to 79, so row 80 is the first of the shadow. Row 84 lies beyond its
  // depth of 2, and the left end of row 80 stays clear because the shadow does not reach that
  // corner.
  DrawPictureShadow(plain, 10, 10, 60, 70, false);
  const int depth = ShadowDepth(70);  // 2
  EXPECT_LT(GetRValue(plain.canvas().Pixel(50, 80)), 200);
  EXPECT_EQ(plain.canvas().Pixel(50, 80 + depth + 2), RGB(200, 200, 200));
  EXPECT_EQ(plain.canvas().Pixel(10, 80), RGB(200, 200, 200));
  // Near the picture the shadow is darker than at its outer edge.
  EXPECT_LT(GetRValue(plain.canvas().Pixel(50, 80)), GetRValue(plain.canvas().Pixel(50, 81)) + 1);
  // Off the bitmap's edges nothing is touched and nothing breaks.
  DrawPictureShadow(plain, -500, 90, 1000, 200, true);
}

TEST_F(View, APicturePaneShowsItsPictureOverTheGround) {
  LoadLargePicture(300, 200);
  Form1->Image1().Fill(RGB(255, 0, 0));
  Form1->SetZoom(50);
  Form1->CenterImages();
  const QImage shown = Form1->PaintBox1()->Compose();
  const QRect r = Form1->SourceImage().Bounds();
  // 300 pixels at 50 % are 150 on the screen.
  EXPECT_EQ(r.width(), 150);
  EXPECT_EQ(shown.pixelColor(r.center()), QColor(255, 0, 0));
  EXPECT_NE(shown.pixelColor(r.left() - 3, r.center().y()), QColor(255, 0, 0));
  // The shadow darkens the ground just below the picture.
  const QColor ground = shown.pixelColor(r.center().x(), r.bottom() + 30);
  // The ground 30 pixels below the picture serves as the reference, far enough down to be out of
  // the shadow.
  EXPECT_LT(shown.pixelColor(r.center().x(), r.bottom() + 2).red(), ground.red());
}

// At its own size the pane shows the picture's pixels themselves, whichever part is visible and
// however the picture is moved in the pane.
TEST_F(View, APictureAtItsOwnSizeShowsItsPixelsExactly) {
  // Wider and taller than the pane, so that a part is always cut off; the ASSERT on the width
  // below guards this.
  LoadLargePicture(700, 900);
  Bitmap& picture = Form1->Image2();
  // Each colour channel repeats after a different length, so a picture drawn a pixel off would
  // show. The values stay below 251, so the picture itself cannot be taken for the magenta that
  // marks an unpainted spot.
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) picture.canvas().SetPixel(x, y, RGB(x % 251, y % 241, (x + 3 * y) % 239));
  for (const QPoint shift : {QPoint(0, 0), QPoint(-123, 57)}) {
    SCOPED_TRACE(shift.x());
    // The shifts add up: the second round starts from where the first left the picture.
    Form1->ResultImage().Left += shift.x();
    Form1->ResultImage().Top += shift.y();
    const QImage shown = Form1->PaintBox2()->Compose();
    const QRect r = Form1->ResultImage().Bounds().intersected(shown.rect());
    ASSERT_FALSE(r.isEmpty());
    ASSERT_LT(r.width(), picture.Width()) << "the pane shows a part of the picture";
    // Every seventh row and fifth column are compared, which keeps the test quick and still covers
    // the whole visible part.
    for (int y = r.top(); y <= r.bottom(); y += 7)
      for (int x = r.left(); x <= r.right(); x += 5) {
        const TColor c = picture.canvas().Pixel(x - Form1->ResultImage().Left, y - Form1->ResultImage().Top);
        ASSERT_EQ(shown.pixelColor(x, y), QColor(GetRValue(c), GetGValue(c), GetBValue(c))) << x << ", " << y;
      }
    // The ground is drawn only around the picture, and all of it.
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        ASSERT_NE(shown.pixelColor(x, y), QColor(255, 0, 255)) << "left unpainted: " << x << ", " << y;
  }
  Form1->CenterImages();
}

// A routine's own picture in progress shows in the result pane as the result so far, read from
// where the routine draws; the result picture takes it when the showing ends.
TEST_F(View, AWorkingPictureShowsAsTheResultUntilItsShowingEnds) {
  LoadLargePicture(300, 200);
  Form1->Image2().Fill(RGB(0, 0, 255));
  // Larger than the result, as a painting on a margin is: its top-left part is what counts.
  Bitmap working(301, 201);
  for (int y = 0; y < working.Height(); ++y)
    for (int x = 0; x < working.Width(); ++x) working.canvas().SetPixel(x, y, RGB(x % 251, y % 199, 7));
  // Compares the visible part of the result pane with the bitmap given, counting from the
  // picture's top-left corner. An ASSERT in here leaves just this function, not the test.
  const auto expectShown = [&](const Bitmap& pixels) {
    const QImage shown = Form1->PaintBox2()->Compose();
    const QRect r = Form1->ResultImage().Bounds().intersected(shown.rect());
    ASSERT_FALSE(r.isEmpty());
    for (int y = r.top(); y <= r.bottom(); y += 3)
      for (int x = r.left(); x <= r.right(); x += 3) {
        const TColor c = pixels.canvas().Pixel(x - Form1->ResultImage().Left, y - Form1->ResultImage().Top);
        ASSERT_EQ(shown.pixelColor(x, y), QColor(GetRValue(c), GetGValue(c), GetBValue(c))) << x << ", " << y;
      }
  };
  // The pane reads from this bitmap from now on, so it has to live until EndWorkingDisplay.
  Form1->ShowWorking(working);
  expectShown(working);
  EXPECT_EQ(Form1->Image2().canvas().Pixel(10, 10), RGB(0, 0, 255)) << "no copy on the way";
  // Changing a pixel after the first showing proves that the pane does not hold on to an old copy.
  working.canvas().SetPixel(10, 10, RGB(1, 2, 3));
  Form1->ShowWorking(working);
  expectShown(working);
  // At another zoom the pane scales the same part.
  working.Fill(RGB(40, 200, 90));
  // Scaling can mix neighbouring pixels, so the bitmap was filled with one colour, which comes
  // through unchanged.
  Form1->SetZoom(50);
  Form1->CenterImages();
  EXPECT_EQ(Form1->PaintBox2()->Compose().pixelColor(Form1->ResultImage().Bounds().center()), QColor(40, 200, 90));
  Form1->SetZoom(100);
  Form1->CenterImages();
  Form1->EndWorkingDisplay();
  EXPECT_EQ(Form1->ResultImage().Working, nullptr);
  // The last pixel of a 300 by 200 result: if it has arrived, the copy reaches to the far corner.
  EXPECT_EQ(Form1->Image2().canvas().Pixel(299, 199), RGB(40, 200, 90));
  expectShown(Form1->Image2());

  // A picture smaller than the result is copied in at once.
  Bitmap small(100, 50);
  small.Fill(RGB(9, 9, 9));
  Form1->ShowWorking(small);
  // A small bitmap cannot stand in for the whole result, so it is not kept for display.
  EXPECT_EQ(Form1->ResultImage().Working, nullptr);
  EXPECT_EQ(Form1->Image2().canvas().Pixel(99, 49), RGB(9, 9, 9));
  // Just outside the small picture the earlier result has to remain.
  EXPECT_EQ(Form1->Image2().canvas().Pixel(100, 50), RGB(40, 200, 90));
}

// The end of a run holds the panes' paints: what would paint them meanwhile (a refresh of the
// result, the centring, the zoom going back) comes as one paint of each pane.
TEST_F(View, PaintsAskedForWhileHeldComeAsOnePaintOfEachPane) {
  LoadLargePicture(300, 200);
  // Paints still waiting from the loading are worked off first, or the counter below would count
  // them.
  QCoreApplication::processEvents();
  testing::PanePaints paints;

  Form1->HoldPanePaints(true);
  Form1->RefreshImage2();
  Form1->CenterImages();
  Form1->SetZoom(50);
  Form1->SetImage2Visible(true);
  QCoreApplication::processEvents();
  // The events have been handled and still nothing was painted: the requests are held back, not
  // merely late.
  EXPECT_EQ(paints.source + paints.result, 0);
  Form1->RepaintPanesNow();
  QCoreApplication::processEvents();
  // Five requests of different kinds have become one paint, and the loop's pass after it adds no
  // second one.
  EXPECT_EQ(paints.source, 1);
  EXPECT_EQ(paints.result, 1);
  EXPECT_EQ(Form1->ResultImage().Bounds().width(), 150) << "the paint shows the zoom as it ends";

  // Let go without that paint, what was asked for meanwhile is painted at the loop's next pass.
  Form1->HoldPanePaints(true);
  Form1->RefreshImage2();
  Form1->HoldPanePaints(false);
  QCoreApplication::processEvents();
  // The count was 1 before, so exactly one paint came from letting go.
  EXPECT_EQ(paints.result, 2);
  // Nothing asked for, nothing painted.
  Form1->HoldPanePaints(true);
  Form1->HoldPanePaints(false);
  QCoreApplication::processEvents();
  EXPECT_EQ(paints.result, 2);
  // The zoom belongs to the shared window and was left at 50 above.
  Form1->SetZoom(100);
}

// The pane keeps its ground from one paint to the next: a change of look or of size must still
// show the ground that look and size draw.
TEST_F(View, ThePaneGroundFollowsTheLookAndTheSize) {
  LoadLargePicture(300, 200);
  // The picture shrinks to 75 by 50, which leaves the pane's top row free for the comparison.
  Form1->SetZoom(25);
  Form1->CenterImages();
  const auto expectGroundOnTopRow = [](const char* step) {
    SCOPED_TRACE(step);
    PicturePane& pane = *Form1->PaintBox1();
    const QImage shown = pane.Compose();
    Bitmap expected(pane.width(), pane.height());
    // The expected ground is drawn afresh with the present window width and look, so a kept ground
    // that is out of date differs from it.
    DrawPaneBackground(expected, Form1->width(), Form1->DarkStyle());
    // Guards the comparison: a picture reaching the top row would hide the ground there.
    ASSERT_GT(Form1->SourceImage().Bounds().top(), 0);
    for (int x = 0; x < pane.width(); ++x) {
      const TColor c = expected.canvas().Pixel(x, 0);
      ASSERT_EQ(shown.pixelColor(x, 0), QColor(GetRValue(c), GetGValue(c), GetBValue(c))) << "x = " << x;
    }
  };
  // This first call also makes the pane keep a ground, which the changes below must then replace.
  expectGroundOnTopRow("first paint");
  const bool dark = Form1->DarkStyle();
  Form1->SetStyle(dark ? VisualStyle::Slate : VisualStyle::Charcoal);
  ASSERT_NE(Form1->DarkStyle(), dark);
  expectGroundOnTopRow("other look");
  // The pane is resized on its own here, and the window in the next step, because the ground
  // depends on both sizes.
  Form1->PaintBox1()->resize(Form1->PaintBox1()->width() + 40, Form1->PaintBox1()->height());
  expectGroundOnTopRow("wider pane");
  Form1->resize(Form1->width() + 64, Form1->height());
  expectGroundOnTopRow("wider window");
}

}  // namespace
}  // namespace limnara

namespace limnara {
namespace {

TEST_F(View, TheHighlightFollowsTheIconUnderTheMouse) {
  QTest::mouseMove(Form1->Panel1(), Form1->icon()[9]->geometry().center());
  ASSERT_TRUE(Form1->highlight()->isVisible());
  // The highlight is placed 8 pixels to the left of the icon and above it.
  EXPECT_EQ(Form1->highlight()->pos(), Form1->icon()[9]->pos() - QPoint(8, 8));
  QTest::mouseMove(Form1->Panel1(), Form1->icon()[16]->geometry().center());
  EXPECT_EQ(Form1->highlight()->x(), Form1->icon()[16]->x() - 8);
  // Entering a pane means that the mouse has left the toolbar, so the highlight has to go.
  Form1->PaneMouseEnter();
  EXPECT_FALSE(Form1->highlight()->isVisible());
}

TEST_F(View, TheFullScreenViewClosesOnAKeyAndHoldsOffTheNextClick) {
  LoadLargePicture(400, 400);
  // The double click below does not return until the view closes, so the checks and the closing
  // key are queued beforehand and run from within it.
  QTimer::singleShot(50, [] {
    EXPECT_TRUE(Form1->FullScreenShown());
    EXPECT_TRUE(Form7->isVisible());
    // A square picture on the wide screen fills the screen's height, centred.
    EXPECT_EQ(Form7->Image1Rect.height(), Form7->height());
    EXPECT_EQ(Form7->Image1Rect.width(), Form7->height());
    QTest::keyClick(Form7, Qt::Key_Space);
  });
  Form1->Image2DblClick();
  EXPECT_FALSE(Form7->isVisible());
  EXPECT_FALSE(Form1->ShowResultHint());
  // The flag outlasts the window on purpose: for 300 ms more it holds off a click that was meant
  // for the view. The tick of Timer2, called by hand below, ends that time.
  EXPECT_TRUE(Form1->FullScreenShown());
  EXPECT_EQ(Form1->Timer2()->Interval(), 300);
  Form1->Timer2Timer();
  EXPECT_FALSE(Form1->FullScreenShown());
  EXPECT_EQ(Form1->Timer2()->Interval(), 0);
  // Refused while a run goes on.
  Form1->Running = true;
  // The refused call returns at once, so no timer is needed to close a view.
  Form1->Image1DblClick();
  EXPECT_FALSE(Form1->FullScreenShown());
  Form1->Running = false;
}

}  // namespace
}  // namespace limnara
