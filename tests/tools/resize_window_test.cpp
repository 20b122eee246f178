/*
 * Checks the window that sets a new picture size, from its number helpers up to the resampling of
 * both pictures. Pixel fields, per cent fields and scroll bars describe one size, so an entry in
 * one is compared with the state of the others. Open fills them from the source size held by
 * Form1, the tests type or move a bar, and OK or Cancel closes the window. The windows are shared
 * between tests, so the fixture sets up the pictures before each test and cancels a window left
 * open after it.
 */
#include "tools/resize_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <climits>

#include "app/main_window.h"
#include "app/program_fixture.h"
#include "drawing/drawing_parameters_window.h"
#include "tools/batch_window.h"
#include "platform/timer.h"
#include "support/test_pictures.h"

namespace limnara {
namespace {

// The share of the source side is held in whole thousandths and cut off, not rounded. For 1000 of
// 3000 it is 1000 x 1000 / 3000 = 333, and 333 x 4000 / 1000 = 1332, where exact arithmetic would
// give 1333.
TEST(ProportionalSide, HoldsTheRatioToThreeDecimalsTruncated) {
  struct Case {
    int value, sourceThis, sourceOther, expected;
  };
  const Case cases[] = {
      {1000, 3000, 4000, 1332},  // ratio 333, not 1333
      {1, 3, 4000, 1332},        // a 3 x 4000 source: one column is the ratio 333
      {2, 3, 4000, 2664},
      {3, 3, 4000, 4000},
      {800, 1600, 1200, 600},
      {4000, 1600, 1200, 3000},
      {0, 1600, 1200, 0},
      {50, 0, 1200, 0},  // no source side: nothing to divide by
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProportionalSide(c.value, c.sourceThis, c.sourceOther), c.expected)
        << c.value << " of " << c.sourceThis << " x " << c.sourceOther;
}

// -1 marks text that is empty or holds anything but digits, a minus sign included. A number too
// long for an int is no error: it reads as INT_MAX, which the window's upper limit then cuts down.
TEST(TypedNumber, DigitsOnlyAndTooLongReadsAsTheLargest) {
  EXPECT_EQ(TypedNumber(QStringLiteral("250")), 250);
  EXPECT_EQ(TypedNumber(QStringLiteral("007")), 7);
  EXPECT_EQ(TypedNumber(QString()), -1);
  EXPECT_EQ(TypedNumber(QStringLiteral("12a")), -1);
  EXPECT_EQ(TypedNumber(QStringLiteral("-5")), -1);
  EXPECT_EQ(TypedNumber(QStringLiteral("99999999999999999999")), INT_MAX);
}

class ResizeWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureProgramStarted();
    // DesktopSize gives access to a replaceable function. The present one is kept so that TearDown
    // can undo a test's substitute.
    savedDesktop_ = TForm10::DesktopSize();
    Form1->Running = false;
    Pictures(1600, 1200);
  }
  void TearDown() override {
    if (Form10->isVisible()) Form10->Button2Click();
    TForm10::DesktopSize() = savedDesktop_;
    Form2->CancelRequested = false;
  }
  // Sets the pictures, the result size and the source size together, since the window works out
  // its fields from the source size while OK resamples the pictures.
  static void Pictures(int w, int h) {
    Form1->SourceImage().Picture = test::Noise(w, h, 5);
    Form1->SourceImage().FitToPicture();
    Form1->ResultImage().Picture = test::Noise(w, h, 6);
    Form1->ResultImage().FitToPicture();
    Form1->ResultWidth = w;
    Form1->ResultHeight = h;
    Form1->SetSourceSize(Form1->ResultWidth, Form1->ResultHeight);
  }
  // FormActivate is called directly because it is what refills the fields. On a window that is
  // already visible, show alone would leave the values of the previous case.
  static void Open() {
    Form10->show();
    testing::LetLoopWait();
    Form10->FormActivate();
  }
  // Typing replaces the whole text; each key's release runs the field's rule.
  static void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    // The keys go in one by one, so the rule also runs on the unfinished numbers: "800" passes
    // through 8 and 80.
    QTest::keyClicks(edit, text);
  }
  static QStringList Fields() {
    return {Form10->Edit1->text(), Form10->Edit2->text(), Form10->Edit3->text(), Form10->Edit4->text()};
  }
  static QPoint Bars() { return {Form10->ScrollBar1->value(), Form10->ScrollBar2->value()}; }

 private:
  std::function<QSize()> savedDesktop_;
};

TEST_F(ResizeWindow, OpensOnTheSourceSize) {
  Open();
  EXPECT_EQ(Fields(), (QStringList{"1600", "1200", "100", "100"}));
  EXPECT_EQ(Bars(), QPoint(1600, 1200));
  // The bars reach three times the source: 3 x 1600 = 4800 and 3 x 1200 = 3600.
  EXPECT_EQ(Form10->ScrollBar1->maximum(), 4800);
  EXPECT_EQ(Form10->ScrollBar2->maximum(), 3600);
  EXPECT_TRUE(Form10->CheckBox1->isChecked());
  EXPECT_FALSE(Form10->CheckBox2->isChecked());
  // The per cent text is selected, so the first key typed replaces it.
  EXPECT_EQ(Form10->Edit3->selectedText(), QStringLiteral("100"));
}

TEST_F(ResizeWindow, EachUnitKeepsTheOthersInStep) {
  struct Case {
    const char* name;
    bool proportions;
    std::function<void()> act;
    QStringList fields;
    QPoint bars;
  };
  // The starting size is 1600 x 1200 and the upper limit is three times that, or 300 per cent. One
  // step of the height bar gives 1201, but the width stays: 1201 x 1000 / 1200 is cut to 1000
  // thousandths, which is 1600 again.
  const Case cases[] = {
      {"width in pixels", true, [] { Type(Form10->Edit1, "800"); }, {"800", "600", "50", "50"}, {800, 600}},
      {"height in pixels", true, [] { Type(Form10->Edit2, "300"); }, {"400", "300", "25", "25"}, {400, 300}},
      {"width in per cent", true, [] { Type(Form10->Edit3, "250"); }, {"4000", "3000", "250", "250"}, {4000, 3000}},
      {"height in per cent", true, [] { Type(Form10->Edit4, "75"); }, {"1200", "900", "75", "75"}, {1200, 900}},
      {"width bar", true, [] { Form10->ScrollBar1->setValue(400); }, {"400", "300", "25", "25"}, {400, 300}},
      {"height bar", true, [] { Form10->ScrollBar2->triggerAction(QAbstractSlider::SliderSingleStepAdd); },
       {"1600", "1201", "100", "100"}, {1600, 1201}},
      {"per cent above 300", false, [] { Type(Form10->Edit3, "400"); }, {"4800", "1200", "300", "100"}, {4800, 1200}},
      {"width above three times", false, [] { Type(Form10->Edit1, "5000"); }, {"4800", "1200", "300", "100"},
       {4800, 1200}},
      {"a letter resets the width", false, [] { Type(Form10->Edit1, "12a"); }, {"1600", "1200", "100", "100"},
       {1600, 1200}},
      {"proportions off leave the height", false, [] { Type(Form10->Edit1, "800"); }, {"800", "1200", "50", "100"},
       {800, 1200}},
      // The bar stops at its minimum of 1; the field keeps what was typed.
      {"width 0", true, [] { Type(Form10->Edit1, "0"); }, {"0", "0", "0", "0"}, {1, 1}},
      {"emptied width", false, 
       [] {
         // An emptied field becomes 0, unlike a field with a letter in it, which goes back to the
         // source size.
         Form10->Edit1->selectAll();
         QTest::keyClick(Form10->Edit1, Qt::Key_Backspace);
       },
       {"0", "1200", "0", "100"}, {1, 1200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    Form10->CheckBox1->setChecked(c.proportions);
    c.act();
    EXPECT_EQ(Fields(), c.fields);
    EXPECT_EQ(Bars(), c.bars);
  }
}

TEST_F(ResizeWindow, ANumberTooLongIsCappedWithoutAnErrorBox) {
  Open();
  testing::ShownMessages().clear();
  Form10->Edit1->setText(QStringLiteral("123456789012345678"));
  // setText sends no key event. The End key changes no text, but its release makes the window
  // apply its rule.
  QTest::keyClick(Form10->Edit1, Qt::Key_End);
  EXPECT_EQ(Fields(), (QStringList{"4800", "3600", "300", "300"}));
  EXPECT_TRUE(testing::ShownMessages().isEmpty());
}

TEST_F(ResizeWindow, TheFixedPointRatioOfAThinSource) {
  Pictures(3, 4000);
  Open();
  Type(Form10->Edit1, "2");
  // 2 of 3 columns is the ratio 666, and 666 x 4000 / 1000 = 2664. The per cents are cut off too:
  // 200 / 3 gives 66 and 266400 / 4000 gives 66.
  EXPECT_EQ(Fields(), (QStringList{"2", "2664", "66", "66"}));
}

TEST_F(ResizeWindow, DesktopSizeIsNotLimitedAndDropsTheProportions) {
  Pictures(1000, 800);
  TForm10::DesktopSize() = [] { return QSize(1920, 1080); };
  Open();
  Form10->CheckBox2->setChecked(true);
  // Per cents of 1000 x 800: 192000 / 1000 = 192 and 108000 / 800 = 135. The two differ, so the
  // proportions cannot stay switched on.
  EXPECT_EQ(Fields(), (QStringList{"1920", "1080", "192", "135"}));
  EXPECT_FALSE(Form10->CheckBox1->isChecked());
  TForm10::DesktopSize() = [] { return QSize(4000, 3000); };
  // Setting a box that is already checked emits nothing, so it is cleared first to make the window
  // read the new desktop size.
  Form10->CheckBox2->setChecked(false);
  Form10->CheckBox2->setChecked(true);
  EXPECT_EQ(Fields(), (QStringList{"4000", "3000", "400", "375"}));
  // The bars stop at three times 1000 x 800, while the fields show the full desktop size.
  EXPECT_EQ(Bars(), QPoint(3000, 2400));
}

class ResizeWindowOk : public ResizeWindow {
 protected:
  void SetUp() override {
    ResizeWindow::SetUp();
    Pictures(400, 300);
    // The pictures as opening them records them.
    Form1->SaveToHistory(1);
    // Kind 1 stands for the source and kind 2 for the result. These records give the undo steps
    // below an earlier picture of each kind to return to.
    Form1->SaveToHistory(2);
  }
};

TEST_F(ResizeWindowOk, ResamplesRecordsBothPicturesAndUndoes) {
  Open();
  Type(Form10->Edit3, "50");
  const int steps = Form1->HistoryCount();
  // Return in a field acts as OK.
  QTest::keyClick(Form10->Edit3, Qt::Key_Return);
  EXPECT_FALSE(Form10->isVisible());
  EXPECT_TRUE(Form4->isVisible());
  EXPECT_EQ(Form1->SourceImage().Picture.Width(), 200);
  EXPECT_EQ(Form1->SourceImage().Picture.Height(), 150);
  EXPECT_EQ(Form1->ResultImage().Picture.Width(), 200);
  EXPECT_EQ(Form1->SourceWidth(), 200);
  EXPECT_EQ(Form1->SourceHeight(), 150);
  EXPECT_EQ(Form1->Zoom(), 100);
  EXPECT_TRUE(Form1->Label1()->text().endsWith(QStringLiteral(" - 200x150")));
  ASSERT_EQ(Form1->HistoryCount(), steps + 2);
  // The kinds are counted from 1, so steps + 1 is the first record the resize added.
  EXPECT_EQ(Form1->HistoryKinds()[steps + 1], 1);
  EXPECT_EQ(Form1->HistoryKinds()[steps + 2], 2);
  EXPECT_EQ(Form4->PreviewZoom, 100);
  EXPECT_TRUE(Form4->Timer1->Active());
  EXPECT_EQ(Form4->PreviewCropX, 0);

  // Undo goes backwards: the result was recorded last and returns first, while the source keeps
  // its new width until the second undo.
  Form1->Annuler1Click();
  EXPECT_EQ(Form1->ResultImage().Picture.Width(), 400);
  EXPECT_EQ(Form1->SourceImage().Picture.Width(), 200);
  Form1->Annuler1Click();
  EXPECT_EQ(Form1->SourceImage().Picture.Width(), 400);
  EXPECT_EQ(Form1->SourceImage().Picture.Height(), 300);
}

TEST_F(ResizeWindowOk, ASizeBelowTwoChangesNoPictureButStillRecords) {
  Open();
  // Without proportions the height stays at 300, so only the width is below the limit of two.
  Form10->CheckBox1->setChecked(false);
  Type(Form10->Edit1, "1");
  const Bitmap source = Form1->SourceImage().Picture;
  const int steps = Form1->HistoryCount();
  Form10->Button1Click();
  EXPECT_FALSE(Form10->isVisible());
  EXPECT_TRUE(Form1->SourceImage().Picture.SamePixels(source));
  EXPECT_EQ(Form1->SourceWidth(), 400);
  EXPECT_EQ(Form1->HistoryCount(), steps + 2);
}

// With a source width of 0 no per cent can be worked out, so that field stays empty. OK then adds
// no record, in contrast to a size below two.
TEST_F(ResizeWindowOk, ASourceWithoutSizeTakesNoShareAndOkOnlyCloses) {
  Form1->SetSourceSize(0, Form1->SourceHeight());
  Open();
  Type(Form10->Edit1, "50");
  EXPECT_EQ(Form10->Edit3->text(), QString());
  const int steps = Form1->HistoryCount();
  Form10->Button1Click();
  EXPECT_FALSE(Form10->isVisible());
  EXPECT_EQ(Form1->HistoryCount(), steps);
  EXPECT_EQ(Form1->SourceImage().Picture.Width(), 400);
}

TEST_F(ResizeWindow, CancelAndTheCloseBoxBringTheParametersWindowBack) {
  for (const bool closeBox : {false, true}) {
    Open();
    // Hidden first, so that finding it visible afterwards shows that closing Form10 brought it
    // back.
    Form4->hide();
    if (closeBox)
      Form10->close();
    else
      Form10->Button2Click();
    EXPECT_FALSE(Form10->isVisible());
    EXPECT_TRUE(Form4->isVisible());
    EXPECT_EQ(Form1->SourceWidth(), 1600);
  }
}

}  // namespace
}  // namespace limnara
