/*
 * Drives the window that writes text on the result picture through its handlers and compares
 * positions, settings and pixels. Activation fills in settings not chosen yet, sets the scroll
 * bars from the position preset and draws the text on Form1's result. Button3Click takes that text
 * off again, while Button1Click keeps it and adds one undo step. The forms are the program's
 * global ones and live on between tests, so the fixture puts their fields and pictures back each
 * time. The restart test at the end works without the fixture and restores the defaults itself.
 */
#include "drawing/add_text_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "app/main_window.h"
#include "app/program_fixture.h"
#include "platform/settings_file.h"
#include "app/startup.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/frames_window.h"
#include "platform/colour_font_dialogs.h"
#include "tools/batch_window.h"
#include "platform/trackbar.h"
#include "platform/updown.h"
#include "support/test_pictures.h"

namespace limnara {
namespace {

using test::Gradient;

class AddTextWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureProgramStarted();
    Form9->hide();
    Form9->TextDrawn = false;
    // The value -1 stands for not chosen yet: the next activation then takes preset 9, 12 points
    // and white, as the first test shows.
    Form9->PositionPreset = -1;
    Form9->FontColor = -1;
    Form9->FontSize = -1;
    Form9->UserX = Form9->UserY = -1;
    Form9->Edit1->setText(QStringLiteral("Limnara"));
    Form9->CheckBox1->setChecked(true);
    Form9->FontDialog1Font = TFont();
    Form4->CheckBox1->setChecked(false);
    Form4->CheckBox4->setChecked(false);
    Form1->Running = false;
    Form2->CancelRequested = false;
    Pictures(400, 300, 400, 300);
  }
  void TearDown() override {
    SetFontDialogAnswerer(nullptr);
    SetColorDialogAnswerer(nullptr);
    // A failed ASSERT leaves its test at once with the window perhaps still open. Closing through
    // the cancel button also takes the drawn text off the result before the next test starts.
    if (Form9->isVisible()) Form9->Button3Click();
    Form9->TextDrawn = false;
    Form4->CheckBox1->setChecked(false);
    Form4->CheckBox4->setChecked(false);
  }
  // Form1 holds the sizes beside the pictures themselves. Both get the same numbers here, so that
  // a position computed from either one agrees.
  static void Pictures(int sw, int sh, int rw, int rh) {
    Form1->SourceImage().Picture = Gradient(sw, sh);
    Form1->SourceImage().FitToPicture();
    Form1->SetSourceSize(sw, sh);
    Form1->ResultImage().Picture = Gradient(rw, rh, 40);
    Form1->ResultImage().FitToPicture();
    Form1->ResultWidth = rw;
    Form1->ResultHeight = rh;
  }
  static int X() { return Form9->ScrollBar1->value(); }
  static int Y() { return Form9->ScrollBar2->value(); }
};

TEST_F(AddTextWindow, FirstUseIsWhiteTwelvePointsBottomRightWithShadow) {
  Form9->FormActivate();
  EXPECT_EQ(Form9->FontDialog1Font.Color, clWhite);
  EXPECT_EQ(Form9->FontDialog1Font.Size, 12);
  EXPECT_EQ(Form9->FontDialog1Font.Name, "DejaVu Sans");
  // Row 9 is the bottom right corner. Row 0 is the user's own position, and rows 1 to 9 run from
  // left to right, then from top to bottom.
  EXPECT_EQ(Form9->ComboBox1->currentIndex(), 9);
  EXPECT_TRUE(Form9->CheckBox1->isChecked());
  EXPECT_TRUE(Form9->TextDrawn);
  EXPECT_EQ(Form1->Image2().canvas().Font.Size, 12);
  Form9->Button3Click();
}

TEST_F(AddTextWindow, BottomRightOnAResultWithoutAndWithFrame) {
  Pictures(1000, 750, 1000, 750);
  Form9->FormActivate();
  const int tw = Form9->TextWidth(), th = Form9->TextHeight();
  ASSERT_GT(tw, 20);
  // The text ends 3 pixels before the right edge, while the bottom of its box lies 3 pixels below
  // the lower edge.
  EXPECT_EQ(X(), 1000 - 3 - tw);
  EXPECT_EQ(Y(), 750 + 3 - th);
  // The point the text is drawn at is not the scroll bars' value itself: it lies 1 to the left and
  // 5 above.
  EXPECT_EQ(Form9->TextX, X() - 1);
  EXPECT_EQ(Form9->TextY, Y() - 5);
  Form9->Button3Click();

  // With a frame of margin 150 the presets measure from the picture inside the mat.
  Pictures(1000, 750, 1150, 900);
  // A margin of 150 is 75 on each side, so the picture in the mat ends at 1150 - 75 across and 900
  // - 75 down. The gap of 3 makes the 78 below. The text and font are unchanged, so tw and th from
  // above still hold.
  Form4->CheckBox1->setChecked(true);
  Form9->FormActivate();
  EXPECT_EQ(X(), 1150 - 78 - tw);
  EXPECT_EQ(Y(), 900 - 75 + 3 - th);
  Form9->Button3Click();
}

TEST_F(AddTextWindow, EveryPresetOnTwoSizes) {
  // The second size is upright and has odd sides, so the centred presets are also checked where
  // the integer division may drop a half.
  for (const auto& [w, h] : {std::pair{400, 300}, std::pair{257, 611}}) {
    Pictures(w, h, w, h);
    Form9->FormActivate();
    const int tw = Form9->TextWidth(), th = Form9->TextHeight();
    const int xs[] = {3, (w - tw) / 2, w - 3 - tw};
    const int ys[] = {3, (h - th) / 2, h + 3 - th};
    for (int row = 1; row <= 9; ++row) {
      SCOPED_TRACE(row);
      Form9->ComboBox1->setCurrentIndex(row);
      Form9->ComboBox1Change();
      EXPECT_EQ(Form9->PositionPreset, row);
      // Row 6, for example, gives column (6 - 1) % 3 = 2 and line (6 - 1) / 3 = 1: the right edge
      // at middle height.
      EXPECT_EQ(X(), xs[(row - 1) % 3]);
      EXPECT_EQ(Y(), ys[(row - 1) / 3]);
    }
    Form9->Button3Click();
  }
}

TEST_F(AddTextWindow, ItalicAloneMovesRightPresetsByABlank) {
  Form9->FontDialog1Font.Italic = true;
  Form9->FormActivate();
  const Canvas& c = Form1->Image2().canvas();
  // The expected width is that of the text with one blank after it, which leaves room for the
  // slant of the last letter. Bold and italic together get no such blank, as the second half
  // shows.
  EXPECT_EQ(X(), 400 - 3 - TextWidthOn(c, "Limnara "));
  Form9->Button3Click();
  Form9->FontDialog1Font.Bold = true;
  Form9->FormActivate();
  EXPECT_EQ(X(), 400 - 3 - Form9->TextWidth());
  Form9->Button3Click();
}

TEST_F(AddTextWindow, CancelAfterMovingLeavesTheResultsBytes) {
  // A copy taken before activation, since activation already draws on the result.
  const Bitmap before = Form1->Image2();
  Form9->show();
  Form9->FormActivate();
  EXPECT_FALSE(Form1->Image2().SamePixels(before));
  // Each change redraws the text. The moves go to both ends of the ranges, so erasing is also
  // checked where the text lies partly or wholly outside the picture.
  Form9->ScrollBar1->setValue(120);
  Form9->ScrollBar2->setValue(-10);
  Form9->Edit1->setText(QStringLiteral("Moved and longer"));
  Form9->CheckBox1->click();
  Form9->ScrollBar1->setValue(Form9->ScrollBar1->minimum());
  Form9->ScrollBar2->setValue(Form9->ScrollBar2->maximum());
  Form9->Button3Click();
  EXPECT_FALSE(Form9->isVisible());
  EXPECT_TRUE(Form1->Image2().SamePixels(before));
}

TEST_F(AddTextWindow, OkCommitsOnceAndTheLaterCloseKeepsTheText) {
  const Bitmap before = Form1->Image2();
  const int history = Form1->HistoryCount();
  Form9->show();
  Form9->FormActivate();
  Form9->Button1Click();
  EXPECT_FALSE(Form9->isVisible());
  EXPECT_FALSE(Form9->TextDrawn);
  EXPECT_EQ(Form1->HistoryCount(), history + 1);
  const Bitmap stamped = Form1->Image2();
  EXPECT_FALSE(stamped.SamePixels(before));
  // The cleared TextDrawn flag is what keeps this close from putting the picture without text
  // back.
  Form9->close();
  EXPECT_TRUE(Form1->Image2().SamePixels(stamped));
}

TEST_F(AddTextWindow, TheFinishingStepStampsTheTextWithOneUndoStep) {
  Form4->CheckBox4->setChecked(true);
  const Bitmap before = Form1->Image2();
  const int history = Form1->HistoryCount();
  // Finalize is called directly in the state a run leaves at its end. With Form4's CheckBox4
  // ticked it adds the text without the window staying open.
  Form1->Running = true;
  Form1->Finalize();
  EXPECT_FALSE(Form1->Running);
  EXPECT_FALSE(Form9->isVisible());
  EXPECT_EQ(Form1->HistoryCount(), history + 1);
  EXPECT_FALSE(Form1->Image2().SamePixels(before));
  // A cancelled run gets no text.
  Form1->ResultImage().Picture = before;
  Form2->CancelRequested = true;
  Form1->Finalize();
  // The count is still the one from the first Finalize, so the cancelled run added no undo step
  // either.
  EXPECT_EQ(Form1->HistoryCount(), history + 1);
  EXPECT_TRUE(Form1->Image2().SamePixels(before));
  Form2->CancelRequested = false;
}

TEST_F(AddTextWindow, ClosingNeverPastesOntoAReplacedResult) {
  Form9->show();
  Form9->FormActivate();
  const Bitmap other = Gradient(400, 300, 99);
  // The saved picture under the text belongs to the old result. Pasting it back here would damage
  // the new one.
  Form1->ResultImage().Picture = other;
  Form9->Button3Click();
  EXPECT_TRUE(Form1->Image2().SamePixels(other));
  // Also when the flag was cleared and the window is drawn again over the new picture.
  Form9->show();
  Form9->FormActivate();
  const Bitmap third = Gradient(400, 300, 7);
  Form1->ResultImage().Picture = third;
  Form9->TextDrawn = false;
  Form9->Edit1->setText(QStringLiteral("again"));
  Form9->Button3Click();
  Form9->FormActivate();
  Form9->Button3Click();
  // The redraw over the new picture took its own backup, and closing erased that text again.
  EXPECT_TRUE(Form1->Image2().SamePixels(third));
}

TEST_F(AddTextWindow, TypedPositionsOutsideTheRangeGiveWayToTheScrollBar) {
  Form9->FormActivate();
  Form9->ScrollBar1->setValue(40);
  // Each of these puts the scroll bar's 40 back into the field within the setText call. The result
  // is 400 wide, so 401 is the first number past the range and 400, tried below, is still taken.
  for (const char* typed : {"abc", "", "-5", "1.5", "99999", "401"}) {
    SCOPED_TRACE(typed);
    Form9->Edit2->setText(QString::fromLatin1(typed));
    EXPECT_EQ(Form9->Edit2->text(), "40");
    EXPECT_EQ(X(), 40);
  }
  Form9->Edit2->setText(QStringLiteral("400"));
  EXPECT_EQ(X(), 400);
  Form9->Edit3->setText(QStringLiteral("12"));
  EXPECT_EQ(Y(), 12);
  // A typed position also becomes the user's own position, not just the scroll bar's.
  EXPECT_EQ(Form9->UserY, 12);
  Form9->Button3Click();
}

TEST_F(AddTextWindow, AStoredUserPositionIsClampedToASmallerResult) {
  Form9->PositionPreset = 0;
  Form9->UserX = 350;
  Form9->UserY = 280;
  Pictures(100, 80, 100, 80);
  Form9->FormActivate();
  EXPECT_EQ(Form9->ComboBox1->currentIndex(), 0);
  // The range ends at the result's size, so 350 becomes 100 and 280 becomes 80.
  EXPECT_EQ(X(), 100);
  EXPECT_EQ(Y(), 80);
  Form9->Button3Click();
}

TEST_F(AddTextWindow, TypingRAndLAddsEachLetterOnce) {
  Form9->show();
  Form9->FormActivate();
  Form9->Edit1->setFocus();
  Form9->Edit1->setText(QString());
  // Key events pass through the window's key handling, which setText goes around. A letter handled
  // both there and in the field would come out twice.
  QTest::keyClicks(Form9->Edit1, QStringLiteral("rl"));
  EXPECT_EQ(Form9->Edit1->text(), "rl");
  Form9->Button3Click();
}

TEST_F(AddTextWindow, FontAndColourDialogs) {
  Form9->show();
  Form9->FormActivate();
  // The answerer takes the dialog's place: it gets the current font and returns the chosen one, or
  // an empty optional for a cancelled dialog.
  SetFontDialogAnswerer([](const TFont& initial) {
    TFont f = initial;
    f.Name = "DejaVu Serif";
    f.Size = 20;
    f.Bold = true;
    return std::optional<TFont>(f);
  });
  Form9->BitBtn1Click();
  EXPECT_EQ(Form9->FontDialog1Font.Name, "DejaVu Serif");
  EXPECT_EQ(Form9->FontSize, 20);
  EXPECT_EQ(Form1->Image2().canvas().Font.Size, 20);
  EXPECT_TRUE(Form9->isVisible());
  SetColorDialogAnswerer([](TColor) { return std::optional<TColor>(RGB(200, 10, 10)); });
  Form9->BitBtn2Click();
  EXPECT_EQ(Form9->FontColor, static_cast<int>(RGB(200, 10, 10)));
  EXPECT_EQ(Form9->FontDialog1Font.Color, RGB(200, 10, 10));
  // Cancelled dialogs change nothing.
  SetColorDialogAnswerer([](TColor) { return std::optional<TColor>(); });
  Form9->BitBtn2Click();
  EXPECT_EQ(Form9->FontColor, static_cast<int>(RGB(200, 10, 10)));
  Form9->Button3Click();
}

TEST(WriteAntiAliasTest, BlendsTheGlyphsWithThePictureInsideItsBox) {
  Bitmap b(120, 40);
  b.Fill(clWhite);
  Canvas& c = b.canvas();
  c.Font.Name = "DejaVu Sans";
  c.Font.Size = 14;
  c.Font.Color = clBlack;
  WriteAntiAlias(c, 5, 4, "Test");
  int dark = 0, between = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      const int v = GetRValue(c.Pixel(x, y));
      // The two counts overlap between 21 and 63. The first shows that the strokes are really
      // dark, the second that there are greys between black and white.
      dark += v < 64;
      between += v > 20 && v < 235;
    }
  EXPECT_GT(dark, 10);
  EXPECT_GT(between, 10);
  // Nothing outside the box of the text's width plus 10 and its height.
  const int w = TextWidthOn(c, "Test") + 10, h = TextHeightOn(c, "Test");
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      if (x < 5 || y < 4 || x >= 5 + w || y >= 4 + h) {
        ASSERT_EQ(c.Pixel(x, y), clWhite) << x << ", " << y;
      }
    }
  // Partly outside the picture it draws the part inside.
  WriteAntiAlias(c, -20, 30, "Test");
  // These two calls cross all four edges between them, left and bottom first, then right and top.
  // They have no expectation of their own: the test passes when they return.
  WriteAntiAlias(c, 110, -8, "Test");
}

TEST(TextSettings, BothWindowsSurviveARestart) {
  testing::EnsureProgramStarted();
  // The values differ from the defaults set again at the end, so a start that read nothing from
  // the file would fail the checks.
  Form5->ComboBox1->setCurrentIndex(3);
  Form5->ComboBox1Change();
  Form5->UpDown1->SetPosition(222);
  Form5->UpDown2->SetPosition(7);
  Form5->UpDown3->SetPosition(4);
  Form5->TrackBar1->SetPosition(10);
  Form5->TrackBar2->SetPosition(-20);
  Form5->TrackBar3->SetPosition(30);
  Form5->UpDown5->SetPosition(60);
  Form4->FrameFillColor = RGB(1, 2, 3);
  // The colour is held in Form4 and shown by the shape in Form5, so both are set to the same
  // value.
  Form5->Shape1->SetBrushColor(RGB(1, 2, 3));
  Form4->FrameLineColor = RGB(4, 5, 6);
  Form5->Shape2->SetBrushColor(RGB(4, 5, 6));
  Form9->Edit1->setText(QStringLiteral("Summer é 2024"));
  // Preset 0 makes UserX and UserY count; with another preset the text would go to a corner, an
  // edge or the centre.
  Form9->PositionPreset = 0;
  Form9->UserX = 33;
  Form9->UserY = 44;
  Form9->FontDialog1Font.Name = "DejaVu Serif";
  Form9->FontSize = 20;
  Form9->FontDialog1Font.Bold = true;
  Form9->FontDialog1Font.Italic = true;
  Form9->FontColor = static_cast<int>(RGB(200, 10, 10));
  // Closing writes the file; the next start reads it (the fixture's own start removes it).
  Form1->close();
  ShutDownProgram();
  StartProgram({});
  testing::LetLoopWait();
  EXPECT_EQ(Form1->FrameStyle(), 3);
  EXPECT_EQ(Form5->ComboBox1->currentIndex(), 3);
  EXPECT_EQ(Form5->UpDown1->Position(), 222);
  EXPECT_EQ(Form5->UpDown2->Position(), 7);
  EXPECT_EQ(Form5->UpDown3->Position(), 4);
  EXPECT_EQ(Form5->TrackBar1->Position(), 10);
  EXPECT_EQ(Form5->TrackBar2->Position(), -20);
  EXPECT_EQ(Form5->TrackBar3->Position(), 30);
  EXPECT_EQ(Form5->UpDown5->Position(), 60);
  EXPECT_EQ(Form4->FrameFillColor, RGB(1, 2, 3));
  EXPECT_EQ(Form4->FrameLineColor, RGB(4, 5, 6));
  EXPECT_EQ(Form9->Edit1->text(), QStringLiteral("Summer é 2024"));
  EXPECT_EQ(Form9->PositionPreset, 0);
  EXPECT_EQ(Form9->FontDialog1Font.Name, "DejaVu Serif");
  EXPECT_EQ(Form9->FontSize, 20);
  EXPECT_TRUE(Form9->FontDialog1Font.Bold);
  EXPECT_TRUE(Form9->FontDialog1Font.Italic);
  // The one style that was not set must stay off, so the styles are read back apart from each
  // other.
  EXPECT_FALSE(Form9->FontDialog1Font.Underline);
  EXPECT_EQ(Form9->FontColor, static_cast<int>(RGB(200, 10, 10)));
  EXPECT_EQ(Form1->Image2().canvas().Font.Name, "DejaVu Serif");
  // The user position was the scroll bars' when the window was activated at the close.
  EXPECT_EQ(Form9->UserX, 33);
  EXPECT_EQ(Form9->UserY, 44);
  // Back to the defaults for the tests after this one.
  Form1->SetFrameStyle(1);
  Form5->FormActivate();
  Form5->UpDown1->SetPosition(150);
  Form5->UpDown2->SetPosition(1);
  Form5->UpDown3->SetPosition(1);
  Form5->UpDown5->SetPosition(75);
  for (TTrackBar* bar : {Form5->TrackBar1, Form5->TrackBar2, Form5->TrackBar3}) bar->SetPosition(0);
  Form4->FrameFillColor = clBlack;
  Form4->FrameLineColor = clWhite;
  Form9->FontDialog1Font = TFont();
  Form9->FontSize = Form9->FontColor = Form9->PositionPreset = -1;
  // Without this a later start of the program would read the values of this test.
  QFile::remove(SettingsFilePath());
}

}  // namespace
}  // namespace limnara
