/*
 * Drives the program's shared windows through their handlers and checks what the frame settings
 * then do. A chosen style or margin is entered in Form5, the two colours live in Form4, and Form1
 * holds the style and the pictures. Form5->Settings() joins these choices for the drawing code.
 * Because the forms are globals, the fixture sets known values before each test and puts most of
 * them back afterwards; a test that changes anything else restores it itself.
 */
#include "drawing/frames_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "app/main_window.h"
#include "app/program_fixture.h"
#include "app/startup.h"
#include "drawing/drawing_parameters_window.h"
#include "platform/colour_font_dialogs.h"
#include "tools/batch_window.h"
#include "platform/timer.h"
#include "platform/trackbar.h"
#include "platform/updown.h"
#include "support/test_pictures.h"

namespace limnara {
namespace {

using test::Numbered;

class FramesWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureProgramStarted();
    Form1->SourceImage().Picture = Numbered(300, 200);
    Form1->SetSourceSize(300, 200);
    Form1->SetFrameStyle(1);
    Form4->FrameFillColor = RGB(10, 0, 30);
    Form4->FrameLineColor = RGB(250, 240, 5);
    Form5->UpDown1->SetPosition(40);
    Form5->FormActivate();
  }
  void TearDown() override {
    // The answerer is set globally, so a lambda left in place would answer the dialogs of later
    // tests.
    SetColorDialogAnswerer(nullptr);
    Form5->hide();
    Form5->UpDown1->SetPosition(150);
    Form1->SetFrameStyle(1);
    Form5->FormActivate();
    Form4->FrameFillColor = clBlack;
    Form4->FrameLineColor = clWhite;
  }
  // The style number is also the row of the list. The handler is called directly, so the change is
  // handled before this returns.
  static void Choose(int style) {
    Form5->ComboBox1->setCurrentIndex(style);
    Form5->ComboBox1Change();
  }
  // Runs the preview as its timer would, once it is due.
  static void WaitForPreview() {
    // Waits at most about two seconds (100 times 20 ms), with qWait running the event loop so that
    // the timer can fire. A timeout is silent; the caller has to check Active() itself.
    for (int i = 0; i < 100 && Form5->Timer1->Active(); ++i) QTest::qWait(20);
  }
};

TEST_F(FramesWindow, ThePreviewFollowsTheStyleOnItsTimer) {
  Form5->show();
  for (int style : {kSolidFrame, kLinedFrame, kRealisticFrame, kColoredFrame, kTriptychFrame}) {
    SCOPED_TRACE(style);
    Choose(style);
    EXPECT_EQ(Form1->FrameStyle(), style);
    EXPECT_TRUE(Form5->Timer1->Active());
    WaitForPreview();
    EXPECT_FALSE(Form5->Timer1->Active());
    // The expected picture comes from the same drawing function and settings, so this shows that
    // the window displays the current style, not that the drawing is right. The fixed pixels below
    // check the drawing.
    Bitmap expected(200, 200);
    DrawFramePreview(ProgramContext(), expected, Form5->Settings());
    EXPECT_TRUE(Form5->Image1->Picture.SamePixels(expected));
  }
  // Lined: the line colour runs in the mat at M div 2 - 2.
  Choose(kLinedFrame);
  WaitForPreview();
  // With the margin of 40 from SetUp, 40 / 2 - 2 gives x = 18.
  EXPECT_EQ(Form5->Image1->Picture.canvas().Pixel(18, 150), RGB(250, 240, 5));
  EXPECT_EQ(Form5->Image1->Picture.canvas().Pixel(0, 0), clBlack);
}

// Each style starts from the controls the previous one left, so the order tests hiding as well as
// showing: UpDown3 appears for the coloured frame and must go again for the triptych.
TEST_F(FramesWindow, ControlsShownByStyle) {
  Form5->show();
  auto shown = [](QWidget* w) { return w->isVisibleTo(Form5); };
  Choose(kSolidFrame);
  EXPECT_FALSE(shown(Form5->Shape2));
  EXPECT_FALSE(shown(Form5->UpDown2));
  EXPECT_TRUE(shown(Form5->Edit1));
  EXPECT_TRUE(shown(Form5->Shape1));
  Choose(kLinedFrame);
  EXPECT_TRUE(shown(Form5->Shape2));
  EXPECT_TRUE(shown(Form5->Image2));
  Choose(kRealisticFrame);
  EXPECT_TRUE(shown(Form5->UpDown2));
  EXPECT_FALSE(shown(Form5->TrackBar1));
  Choose(kColoredFrame);
  EXPECT_TRUE(shown(Form5->UpDown3));
  EXPECT_TRUE(shown(Form5->TrackBar3));
  EXPECT_TRUE(shown(Form5->Shape5));
  Choose(kTriptychFrame);
  EXPECT_TRUE(shown(Form5->Edit2));
  EXPECT_FALSE(shown(Form5->UpDown3));
  Choose(kBrushstrokeFrame);
  EXPECT_FALSE(shown(Form5->Edit2));
  EXPECT_FALSE(shown(Form5->UpDown4));
}

TEST_F(FramesWindow, ChosenPictureNumberEndsTheStyleRow) {
  Form5->show();
  Choose(kRealisticFrame);
  Form5->UpDown2->SetPosition(6);
  Form5->UpDown2->Step(+1);
  Form5->UpDown2MouseUp();
  EXPECT_TRUE(Form5->ComboBox1->itemText(kRealisticFrame).endsWith(QStringLiteral(" 7")));
  EXPECT_EQ(Form5->ComboBox1->currentIndex(), kRealisticFrame);
  EXPECT_EQ(Form5->Settings().realisticPicture, 7);
  // TearDown resets only UpDown1, so this position is put back here.
  Form5->UpDown2->SetPosition(1);
}

TEST_F(FramesWindow, TypedMarginCountsAndEnterCloses) {
  Form5->show();
  Form5->Edit1->setText(QStringLiteral("222"));
  EXPECT_EQ(Form5->Settings().margin, 222);
  // Stepping gives 223 rather than 41, so the typed number has replaced the 40 from SetUp as the
  // starting point.
  Form5->UpDown1->Step(+1);
  EXPECT_EQ(Form5->Edit1->text(), "223");
  Form5->Edit1->setFocus();
  QTest::keyClick(Form5->Edit1, Qt::Key_Return);
  EXPECT_FALSE(Form5->isVisible());
  EXPECT_TRUE(Form5->Closing);
}

TEST_F(FramesWindow, SwatchesExchangeAndTakeTheDialogsColour) {
  Form5->show();
  Form5->Image2Click();
  EXPECT_EQ(Form4->FrameFillColor, RGB(250, 240, 5));
  EXPECT_EQ(Form4->FrameLineColor, RGB(10, 0, 30));
  EXPECT_EQ(Form5->Shape1->BrushColor(), RGB(250, 240, 5));
  // The dialog must open with the current fill, which after the exchange is the former line
  // colour.
  SetColorDialogAnswerer([](TColor initial) {
    EXPECT_EQ(initial, RGB(250, 240, 5));
    return std::optional<TColor>(RGB(1, 2, 3));
  });
  Form5->Shape1MouseDown();
  EXPECT_EQ(Form4->FrameFillColor, RGB(1, 2, 3));
  EXPECT_EQ(Form5->Shape1->BrushColor(), RGB(1, 2, 3));
  // An empty optional means no colour was chosen, and the line colour must stay as it was.
  SetColorDialogAnswerer([](TColor) { return std::optional<TColor>(); });
  Form5->Shape2MouseDown();
  EXPECT_EQ(Form4->FrameLineColor, RGB(10, 0, 30));
}

TEST_F(FramesWindow, TheFinishingStepReadsTheWindowsSettings) {
  Choose(kSolidFrame);
  Form5->UpDown1->SetPosition(30);
  Form4->CheckBox1->setChecked(true);
  Form4->CheckBox4->setChecked(false);
  Form1->ResultImage().Picture = Numbered(300, 200);
  Form1->Running = true;
  Form2->CancelRequested = false;
  Form1->Finalize();
  // The margin is added once to each dimension, not once per side: 300 + 30 = 330 and 200 + 30 =
  // 230.
  EXPECT_EQ(Form1->Image2().Width(), 330);
  EXPECT_EQ(Form1->Image2().Height(), 230);
  EXPECT_EQ(Form1->ResultWidth, 330);
  EXPECT_EQ(Form1->Image2().canvas().Pixel(0, 0), RGB(10, 0, 30));
  EXPECT_FALSE(Form1->Running);
  Form4->CheckBox1->setChecked(false);
}

// An empty text counts as a number, while a sign, a decimal point or a leading blank does not.
TEST(FramesIsNumber, DigitsOnlyAndTheEmptyText) {
  EXPECT_TRUE(IsNumber(QString()));
  EXPECT_TRUE(IsNumber(QStringLiteral("0")));
  EXPECT_TRUE(IsNumber(QStringLiteral("150")));
  EXPECT_FALSE(IsNumber(QStringLiteral("-5")));
  EXPECT_FALSE(IsNumber(QStringLiteral("1.5")));
  EXPECT_FALSE(IsNumber(QStringLiteral(" 7")));
}

}  // namespace
}  // namespace limnara
