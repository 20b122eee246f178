/*
 * Drives the effect parameters window through its list, sliders, labels, files and preview, and
 * the popup with effect samples beside it. Choosing a list row sets the effect number, and with it
 * the slider ranges, captions and the row of ParamValues that slider moves are stored in. A change
 * that needs a new preview is seen in two places: Form2's CancelRequested, which stops the running
 * work, and the interval of Timer1, which is set to 0 beforehand to show whether it was armed. The
 * forms are global and shared by the tests, so SetUp resets the parameters and chooses row 1 each
 * time. File dialogs are answered by functions, and messages are collected in ShownMessages.
 */
#include "drawing/drawing_parameters_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>
#include <QCloseEvent>
#include <QtTest/qtestspontaneevent.h>

#include "app/program_fixture.h"
#include "drawing/effect_sample_popup.h"
#include "drawing/runs/effect_table.h"
#include "gfx/random.h"
#include "imageio/picture_files.h"
#include "platform/language_table.h"
#include "support/full_disk.h"
#include "tools/batch_window.h"
#include "tools/repository.h"

namespace limnara {
namespace {

using testing::ShownMessages;

// The folder is made on each call; mkpath also succeeds when it is there already. LIMNARA_TEST_TMP
// must be a string literal, because it is joined with the slash at compile time.
QString TmpFile(const QString& name) {
  QDir().mkpath(QStringLiteral(LIMNARA_TEST_TMP));
  return QStringLiteral(LIMNARA_TEST_TMP "/") + name;
}

// The file is closed when this function returns, so the bytes are written out before the caller
// lets the window read them. A failed ASSERT leaves this helper alone; the calling test goes on.
void WriteFile(const QString& name, const QByteArray& bytes) {
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

class ParamsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureProgramStarted();
    ShownMessages().clear();
    // The real mouse button must not decide a test, so its state comes from this function. It
    // answers that the button is up, which means no drag is going on.
    TForm4::LeftButtonDown() = [] { return false; };
    Form4->hide();
    Form1->Running = false;
    Form2->hide();
    Form2->CancelRequested = false;
    // The size is restored before a row is chosen, because the merge row depends on source and
    // result being equally large.
    RestoreResultSize();
    Form4->Resetparameters1Click();
    Choose(1);
    Form4->ListBox1->hide();
  }
  void TearDown() override {
    SetFileDialogAnswerer(nullptr);
    Form1->Running = false;
    Form4->hide();
    RestoreResultSize();
  }
  // The row is chosen as a click in the open list chooses it.
  static void Choose(int row) {
    // Setting the index only moves the selection; the click handler is what takes the effect over.
    Form4->ListBox1->SetItemIndex(row);
    Form4->ListBox1Click();
  }
  // Source and result of different sizes keep the merge row from being chosen.
  static void MakeResultDiffer() {
    Form1->ResultImage().Picture.SetSize(Form1->Image1().Width() + 3, Form1->Image1().Height());
  }
  static void RestoreResultSize() {
    Form1->ResultImage().Picture.SetSize(Form1->Image1().Width(), Form1->Image1().Height());
  }
  static void Key(int key) {
    // The key goes to the widget with the focus, or to the window itself when none has it, as a
    // real key press would.
    QWidget* target = Form4->focusWidget() ? Form4->focusWidget() : Form4;
    QTest::keyClick(target, static_cast<Qt::Key>(key));
  }
  // A move of the mouse without a button, as the window system delivers it.
  static void MoveMouse(QWidget* widget, QPoint pos) {
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
  }
  // A caption line of -2 means eight blanks, another negative number an empty caption, and the
  // rest are lines of the language table.
  static QString Caption(int line) { return line == -2 ? QString(8, ' ') : line < 0 ? QString() : EnglishText(line); }
};

TEST_F(ParamsWindow, EveryEffectShowsItsRangesDefaultsAndCaptions) {
  // The parameter slots do not follow the sliders' numbers: slot 2 is TrackBar5, slot 3 TrackBar3
  // and slot 4 TrackBar4. The label arrays below keep the same slot order.
  const std::array<TTrackBar*, 5> sliders{Form4->TrackBar1, Form4->TrackBar2, Form4->TrackBar5, Form4->TrackBar3,
                                          Form4->TrackBar4};
  const std::array<QLabel*, 5> captions{Form4->Label1, Form4->Label2, Form4->Label4, Form4->Label8, Form4->Label16};
  const std::array<QLabel*, 5> values{Form4->Label5, Form4->Label6, Form4->Label7, Form4->Label9, Form4->Label15};
  int chosen = 0;
  for (int row = 0; row < kEffectListRows; ++row) {
    if (IsHeadingRow(row)) continue;
    Choose(row);
    SCOPED_TRACE(row);
    // Effect numbers do not follow the list either: row 4 is effect 16 and row 24 is effect 17.
    // ParamValues is indexed by effect, not by row.
    const int effect = RowToEffect(row);
    ASSERT_EQ(Form4->EffectIndex, effect);
    EXPECT_EQ(Form4->Edit1->text(), EffectRowText(EnglishTable(), row));
    for (int slot = 0; slot < 5; ++slot) {
      const SlotRange range = SlotRangeFor(effect, slot);
      EXPECT_EQ(sliders[slot]->Min(), range.min) << slot;
      EXPECT_EQ(sliders[slot]->Max(), range.max) << slot;
      EXPECT_EQ(sliders[slot]->Position(), ParamDefaults(effect)[slot]) << slot;
      EXPECT_EQ(values[slot]->text(), QString::number(ParamDefaults(effect)[slot])) << slot;
      EXPECT_EQ(captions[slot]->text(), Caption(ParamLabelLine(effect, slot))) << slot;
    }
    ++chosen;
  }
  // Of the 36 rows, 6 are headings: 0, 7, 10, 21, 30 and 34. That leaves 30 effects.
  EXPECT_EQ(chosen, 30);
  // The tick marks of the second slider follow its range.
  Choose(13);
  EXPECT_EQ(Form4->TrackBar2->tickInterval(), 1);
  Choose(28);
  EXPECT_EQ(Form4->TrackBar2->tickInterval(), 7);
  // A few captions read as the window shows them in English.
  Choose(22);
  EXPECT_EQ(Form4->Label8->text(), "Minimum square size");
  Choose(33);
  EXPECT_EQ(Form4->Label16->text(), "        ");
  Choose(35);
  EXPECT_EQ(Form4->Label1->text(), "");
  // The blanks at the end are part of the row's text and are compared as well.
  EXPECT_EQ(Form4->Edit1->text(), "Frame, texture and text only" + QString(53, ' '));
}

TEST_F(ParamsWindow, ChoosingAnEffectStoresNothingOfThePreviousOne) {
  Choose(28);  // Linear halftoning: angle up to 360
  Form4->TrackBar2->SetPosition(300);
  // Row 28 is effect 26. Its 300 must not be written into the next effect's slot, or be lost,
  // while the slider takes on the other range.
  EXPECT_EQ(Form4->ParamValues[26][1], 300);
  Choose(1);
  EXPECT_EQ(Form4->TrackBar2->Position(), 100);
  EXPECT_EQ(Form4->ParamValues[0][1], 100);
  Choose(28);
  EXPECT_EQ(Form4->TrackBar2->Position(), 300);

  // An effect whose maximum stands below Pixelation's stored minimum.
  Choose(1);
  // This is slot 4 of effect 0. Had the 5 still counted as the maximum while Pixelation was being
  // loaded, its minimum of 15 would have been pulled down.
  Form4->TrackBar4->SetPosition(5);
  Choose(22);
  EXPECT_EQ(Form4->TrackBar3->Position(), 15);
  EXPECT_EQ(Form4->ParamValues[10][3], 15);

  // A stored value outside the range is shown and stored as the nearest end.
  Form4->ParamValues[6][1] = 40;
  Choose(13);
  EXPECT_EQ(Form4->TrackBar2->Position(), 10);
  EXPECT_EQ(Form4->ParamValues[6][1], 10);
}

TEST_F(ParamsWindow, MinimumStaysAtOrBelowMaximumForPixelationAndColoredDots) {
  // TrackBar3 holds the minimum in slot 3 and TrackBar4 the maximum in slot 4. The maximum pulls
  // the minimum down, but the minimum never pushes the maximum up.
  for (int row : {22, 23}) {
    Choose(row);
    SCOPED_TRACE(row);
    Form4->TrackBar3->SetPosition(60);
    Form4->TrackBar4->SetPosition(40);  // pulls the minimum down with it
    EXPECT_EQ(Form4->TrackBar3->Position(), 40);
    EXPECT_EQ(Form4->ParamValues[Form4->EffectIndex][3], 40);
    Form4->TrackBar3->SetPosition(90);  // cannot pass the maximum
    EXPECT_EQ(Form4->TrackBar3->Position(), 40);
    EXPECT_EQ(Form4->Label9->text(), "40");
    EXPECT_EQ(Form4->ParamValues[Form4->EffectIndex][3], 40);
    // Raising the maximum again does not bring the earlier minimum back.
    Form4->TrackBar4->SetPosition(200);
    EXPECT_EQ(Form4->TrackBar3->Position(), 40);
  }
  Choose(1);  // other effects have no such rule
  Form4->TrackBar3->SetPosition(200);
  Form4->TrackBar4->SetPosition(10);
  EXPECT_EQ(Form4->TrackBar3->Position(), 200);
}

TEST_F(ParamsWindow, MaxOnTheValueLabels) {
  Choose(26);  // Emergence
  // An interval of 0 means not armed, so the 200 read below can only come from the click.
  Form4->Timer1->SetInterval(0);
  QTest::mouseClick(Form4->Label6, Qt::LeftButton);
  EXPECT_EQ(Form4->TrackBar2->Position(), 255);
  EXPECT_EQ(Form4->Label6Caption(), "MAX");
  EXPECT_EQ(Form4->ParamValues[22][1], 255);
  EXPECT_TRUE(Form2->CancelRequested);
  EXPECT_EQ(Form4->Timer1->Interval(), 200);
  // One step below the top the label shows the number again, so MAX stands for the highest
  // position alone.
  Form4->TrackBar2->SetPosition(254);
  EXPECT_EQ(Form4->Label6Caption(), "254");
  // Clicking the icon beside the label does the same.
  Form4->Image4->move(466, Form4->Label6->y() - 8);
  Form4->Image4Click();
  EXPECT_EQ(Form4->Label6Caption(), "MAX");

  Choose(27);  // Emergence 2
  QTest::mouseDClick(Form4->Label6, Qt::LeftButton);
  EXPECT_EQ(Form4->Label6Caption(), "MAX");

  Choose(17);  // Painting 7: the third slot
  QTest::mouseClick(Form4->Label7, Qt::LeftButton);
  EXPECT_EQ(Form4->TrackBar5->Position(), 100);
  EXPECT_EQ(Form4->Label7Caption(), "MAX");
  QTest::mouseClick(Form4->Label6, Qt::LeftButton);
  // For this effect the second slot has no MAX: the label still shows the slider's number after
  // the click.
  EXPECT_EQ(Form4->Label6Caption(), QString::number(Form4->TrackBar2->Position()).toStdString());

  Choose(1);  // other effects: nothing
  Form4->Timer1->SetInterval(0);
  QTest::mouseClick(Form4->Label6, Qt::LeftButton);
  QTest::mouseClick(Form4->Label7, Qt::LeftButton);
  // The labels still show 100 and 80, the defaults of effect 0, and the timer was not armed.
  EXPECT_EQ(Form4->Label6Caption(), "100");
  EXPECT_EQ(Form4->Label7Caption(), "80");
  EXPECT_EQ(Form4->Timer1->Interval(), 0);
}

TEST_F(ParamsWindow, TheMaxIconFollowsTheWidthOfTheNumber) {
  Choose(26);
  Form4->Image4->move(466, Form4->Label6->y() - 8);
  Form4->TrackBar2->SetPosition(99);
  // A number of two digits puts the icon at 469, one of three digits at 466. A single digit on the
  // third slider, below, leaves it where it is.
  EXPECT_EQ(Form4->Image4->x(), 469);
  Form4->TrackBar2->SetPosition(100);
  EXPECT_EQ(Form4->Image4->x(), 466);
  Form4->TrackBar5->SetPosition(5);  // the icon is not beside this label
  EXPECT_EQ(Form4->Image4->x(), 466);
}

TEST_F(ParamsWindow, ACaptionDoubleClickRestoresThatSlotsDefault) {
  Choose(2);  // Pencil sketch 2
  Form4->TrackBar1->SetPosition(90);
  Form4->TrackBar5->SetPosition(70);
  QTest::mouseDClick(Form4->Label1, Qt::LeftButton);
  // The default of this slot is 7. The third slider keeps its 70, so a double click resets one
  // slot and not the whole effect.
  EXPECT_EQ(Form4->TrackBar1->Position(), 7);
  EXPECT_EQ(Form4->ParamValues[1][0], 7);
  EXPECT_EQ(Form4->TrackBar5->Position(), 70);
  QTest::mouseDClick(Form4->Label4, Qt::LeftButton);
  EXPECT_EQ(Form4->TrackBar5->Position(), 30);
}

TEST_F(ParamsWindow, SliderChangesRestartThePreviewOnlyWithTheButtonUp) {
  Form4->Show();
  Choose(3);
  Form4->Timer1->SetInterval(0);
  Form2->CancelRequested = false;
  TForm4::LeftButtonDown() = [] { return true; };  // a drag
  // During a drag the value is stored at once, but the preview waits. Otherwise each step of the
  // drag would cancel and restart it.
  Form4->TrackBar1->SetPosition(33);
  EXPECT_EQ(Form4->ParamValues[2][0], 33);
  EXPECT_FALSE(Form2->CancelRequested);
  EXPECT_EQ(Form4->Timer1->Interval(), 0);
  TForm4::LeftButtonDown() = [] { return false; };
  Form4->TBMouseUp();  // the release ends the drag
  EXPECT_TRUE(Form2->CancelRequested);
  EXPECT_EQ(Form4->Timer1->Interval(), 500);
  // The release also gives the keys to the Go button, so the slider does not keep them after the
  // drag.
  EXPECT_EQ(Form4->focusWidget(), Form4->Go_Button);

  Form4->Timer1->SetInterval(0);
  Form2->CancelRequested = false;
  Form4->TrackBar1->SetPosition(33);  // the same position: nothing runs
  EXPECT_FALSE(Form2->CancelRequested);
  EXPECT_EQ(Form4->Timer1->Interval(), 0);
  Form4->TrackBar1->SetPosition(34);
  EXPECT_TRUE(Form2->CancelRequested);
  EXPECT_EQ(Form4->Timer1->Interval(), 500);
}

TEST_F(ParamsWindow, ARoutinesMoveDuringAFullRunDoesNotCancelIt) {
  Choose(4);  // Oil pastel sketch moves its first slider itself
  Form4->hide();
  Form1->Running = true;
  Form2->CancelRequested = false;
  // This is the way an effect routine moves a slider. With the window hidden and a run going on,
  // the value, slot and label follow, but the run is not cancelled.
  Form4->SetPosition(TrackBar::TB1, 150);
  EXPECT_EQ(Form4->TrackBar1->Position(), 150);
  EXPECT_EQ(Form4->ParamValues[16][0], 150);
  EXPECT_EQ(Form4->Label5->text(), "150");
  EXPECT_FALSE(Form2->CancelRequested);
  Form1->Running = false;

  // In the preview the same move restarts the preview.
  Form4->Show();
  Form2->CancelRequested = false;
  // The position differs from the last one on purpose, as it does for 152 below: setting the same
  // position again does nothing, so nothing would be cancelled.
  Form4->SetPosition(TrackBar::TB1, 151);
  EXPECT_TRUE(Form2->CancelRequested);
  // A user's move stops a run as before.
  Form4->hide();
  Form1->Running = true;
  Form2->CancelRequested = false;
  // Moving the slider itself counts as the user's move and cancels the run, although window and
  // run are in the same state as in the first part.
  Form4->TrackBar1->SetPosition(152);
  EXPECT_TRUE(Form2->CancelRequested);
}

TEST_F(ParamsWindow, ListKeysPassOverHeadingsAndTheBlockedMergeRow) {
  Form4->Show();
  struct Case {
    int from;
    int key;
    bool differ;
    int to;
  };
  // At both ends the selection stays where it is. With pictures of different size a step down from
  // 32 passes over the merge row 33 and the heading 34 and lands on 35.
  const std::vector<Case> cases = {{11, Qt::Key_Up, false, 9},   {6, Qt::Key_Down, false, 8},
                                   {1, Qt::Key_Up, false, 1},    {35, Qt::Key_Down, false, 35},
                                   {32, Qt::Key_Down, false, 33}, {32, Qt::Key_Down, true, 35},
                                   {35, Qt::Key_Up, true, 32},    {35, Qt::Key_Up, false, 33},
                                   {29, Qt::Key_Down, false, 31}, {22, Qt::Key_Up, false, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " " << c.key << " " << c.differ);
    RestoreResultSize();
    // The starting row is chosen while the sizes are equal, since with different sizes the merge
    // row could not be chosen. The size is changed after that, and the hidden list shows that the
    // key opens it.
    Choose(c.from);
    if (c.differ) MakeResultDiffer();
    Form4->ListBox1->hide();
    Key(c.key);
    EXPECT_TRUE(Form4->ListBox1->isVisible());
    EXPECT_EQ(Form4->ListBox1->ItemIndex(), c.to);
    EXPECT_EQ(Form4->EffectIndex, RowToEffect(c.to));
    EXPECT_EQ(Form4->Edit1->text(), Form4->ListBox1->Items[c.to]);
  }
  Key(Qt::Key_Escape);
  EXPECT_FALSE(Form4->ListBox1->isVisible());
  EXPECT_TRUE(Form4->isVisible());  // Esc is not the dialog's close
}

TEST_F(ParamsWindow, TheMouseNeverChoosesAHeadingOrTheBlockedMergeRow) {
  Form4->Show();
  Choose(12);
  Form4->Edit1Click();
  ASSERT_TRUE(Form4->ListBox1->isVisible());
  const QRect heading = Form4->ListBox1->ItemRect(10);
  // A click on a heading neither closes the list nor moves the selection: row 12 and effect 5
  // stay.
  QTest::mouseClick(Form4->ListBox1, Qt::LeftButton, {}, heading.center());
  EXPECT_TRUE(Form4->ListBox1->isVisible());
  EXPECT_EQ(Form4->ListBox1->ItemIndex(), 12);
  EXPECT_EQ(Form4->EffectIndex, 5);
  Form4->ListBox1MouseMove(7);  // hovering a heading
  EXPECT_EQ(Form4->ListBox1->ItemIndex(), 12);
  // Hovering moves the selection alone. The effect follows with the click below, which turns row
  // 15 into effect 8 and closes the list.
  Form4->ListBox1MouseMove(15);  // hovering an effect selects it, the effect stays
  EXPECT_EQ(Form4->ListBox1->ItemIndex(), 15);
  EXPECT_EQ(Form4->EffectIndex, 5);
  QTest::mouseClick(Form4->ListBox1, Qt::LeftButton, {}, Form4->ListBox1->ItemRect(15).center());
  EXPECT_FALSE(Form4->ListBox1->isVisible());
  EXPECT_EQ(Form4->EffectIndex, 8);

  MakeResultDiffer();
  Form4->Edit1Click();
  Form4->ListBox1MouseMove(33);
  EXPECT_EQ(Form4->ListBox1->ItemIndex(), 15);
  Form4->ListBox1->SetItemIndex(33);  // as a click would select it
  // The merge row was selected past the hover check, so the click handler has to catch it: it
  // moves on to row 35, which is effect 14.
  Form4->ListBox1Click();
  EXPECT_EQ(Form4->ListBox1->ItemIndex(), 35);
  EXPECT_EQ(Form4->EffectIndex, 14);
  // Opening the list with the merge row selected moves to the last row too.
  RestoreResultSize();
  Choose(33);
  MakeResultDiffer();
  Form4->Edit1Click();
  EXPECT_EQ(Form4->ListBox1->ItemIndex(), 35);
  EXPECT_EQ(Form4->EffectIndex, 14);
  // A second click on the field closes the open list.
  Form4->Edit1Click();
  EXPECT_FALSE(Form4->ListBox1->isVisible());
}

TEST_F(ParamsWindow, LeavingTheListOverAnotherRowChoosesItOnTheNextOpening) {
  Choose(1);
  Form4->Edit1Click();
  Form4->ListBox1MouseMove(24);
  // The hovered row 24 stays selected but is not taken over yet, so effect 0 still holds. The next
  // opening makes it effect 17.
  Form4->ListBox1MouseLeave();
  EXPECT_FALSE(Form4->ListBox1->isVisible());
  EXPECT_EQ(Form4->EffectIndex, 0);
  Form4->Edit1Click();
  EXPECT_EQ(Form4->EffectIndex, 17);
  // The mouse over a caption keeps the list open; over the window's free area it closes.
  Form4->Show();
  ASSERT_TRUE(Form4->ListBox1->isVisible());
  MoveMouse(Form4->Label10, QPoint(10, 5));
  EXPECT_TRUE(Form4->ListBox1->isVisible());
  MoveMouse(Form4->Client, QPoint(500, 250));
  EXPECT_FALSE(Form4->ListBox1->isVisible());
  // Choosing the effect that is already shown arms no preview.
  Form4->Show();
  Choose(24);
  // Taking over an effect arms the timer with 100, as row 25 does below. Choosing row 24 once more
  // must leave the 0.
  Form4->Timer1->SetInterval(0);
  Choose(24);
  EXPECT_EQ(Form4->Timer1->Interval(), 0);
  Choose(25);
  EXPECT_EQ(Form4->Timer1->Interval(), 100);
}

TEST_F(ParamsWindow, TextureArrowsCopyTheChosenTile) {
  Form4->CheckBox3_->setChecked(false);
  Form4->UpDown1->SetPosition(6);
  Form4->Timer1->SetInterval(0);
  // Step goes the way of a click on an arrow, while SetPosition alone does not take the new tile:
  // further down, UpDown1MouseUp is called after it for that.
  Form4->UpDown1->Step(1);  // a click on the right arrow
  EXPECT_EQ(Form4->UpDown1->Position(), 7);
  EXPECT_EQ(Form4->Label12->text(), "Texture 8  ");
  EXPECT_TRUE(Form4->CheckBox3_->isChecked());
  EXPECT_TRUE(Form4->ComboBox2_->isEnabled());
  EXPECT_EQ(Form4->Timer1->Interval(), 600);  // 100 for the ticked box, 500 more for the arrows
  Bitmap tile(256, 256);
  // Positions count from 0 and the label from 1, so position 7 is Texture 8. Its tile of 256
  // pixels lies in column 2 and row 1 of the sheet: 2 x 256 = 512 and 1 x 256 = 256.
  tile.canvas().CopyRect({0, 0, 256, 256}, Repository->Picture(RepositoryPicture::Form4ImageList1),
                         {512, 256, 768, 512});
  EXPECT_TRUE(Form1->Image4().SamePixels(tile));
  Form4->UpDown1MouseUp();
  EXPECT_EQ(Form4->TextureNumber(), 7);
  Form4->UpDown1->SetPosition(0);
  Form4->UpDown1MouseUp();
  EXPECT_EQ(Form4->Label12->text(), "Texture 1  ");
  tile.canvas().CopyRect({0, 0, 256, 256}, Repository->Picture(RepositoryPicture::Form4ImageList1), {0, 0, 256, 256});
  EXPECT_TRUE(Form1->Image4().SamePixels(tile));
  Form4->UpDown1->Step(-1);  // stays at the first tile
  EXPECT_EQ(Form4->UpDown1->Position(), 0);

  Form4->CheckBox3_->setChecked(false);
  EXPECT_FALSE(Form4->ComboBox2_->isEnabled());
  // Setting the index is followed by a call of the handler, as for a choice by the user. Choosing
  // a strength ticks the texture box that was just cleared.
  Form4->ComboBox2_->setCurrentIndex(2);
  Form4->ComboBox2Change();
  EXPECT_TRUE(Form4->CheckBox3_->isChecked());
  EXPECT_EQ(Form4->TextureStrength(), 2);
  EXPECT_EQ(Form4->ComboBox2(), 2);
  // The captions toggle their boxes.
  const bool soft = Form4->CheckBox2();
  QTest::mouseClick(Form4->Label11, Qt::LeftButton);
  EXPECT_NE(Form4->CheckBox2(), soft);
}

TEST_F(ParamsWindow, AParameterFileIsWrittenAndReadBack) {
  Choose(23);  // Colored dots
  // One value inside the file's range and one of effect 29, which the file leaves out, so that
  // reading back can tell them apart.
  Form4->ParamValues[4][2] = 77;
  Form4->ParamValues[29][0] = 12;
  const QString name = TmpFile("mine");
  SetFileDialogAnswerer([&](const FileDialogRequest& r) {
    EXPECT_TRUE(r.save);
    EXPECT_EQ(r.fileName, "Params.lnp");
    EXPECT_EQ(r.filter, "Limnara parameter files (*.lnp)|*.lnp");
    return FileDialogAnswer{true, name, 1};
  });
  // A file left by an earlier run would hide that nothing was written. The dialog answers without
  // an extension, and the window adds it.
  QFile::remove(name + ".lnp");
  Form4->Saveparameters1->trigger();
  QFile file(name + ".lnp");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  file.close();
  // The file has 29 effects with a number line and 5 values each, which makes 174 lines, and one
  // last line with the chosen list row: 175.
  EXPECT_EQ(bytes.count("\r\n"), 175);
  EXPECT_TRUE(bytes.startsWith("[0]\r\n25\r\n100\r\n80\r\n160\r\n25\r\n[1]\r\n"));
  EXPECT_TRUE(bytes.endsWith("\r\n23\r\n"));

  Form4->Resetparameters1Click();
  // The value differs both from the 12 at the time of saving and from the default of 150, so the
  // check below shows that loading left it alone.
  Form4->ParamValues[29][0] = 40;
  Choose(3);
  SetFileDialogAnswerer([&](const FileDialogRequest& r) {
    EXPECT_FALSE(r.save);
    return FileDialogAnswer{true, name + ".lnp", 1};
  });
  Form4->Loadparameters1->trigger();
  EXPECT_EQ(Form4->ListBox1->ItemIndex(), 23);
  EXPECT_EQ(Form4->EffectIndex, 11);
  EXPECT_EQ(Form4->Edit1->text(), "Colored dots");
  EXPECT_EQ(Form4->ParamValues[4][2], 77);
  EXPECT_EQ(Form4->ParamValues[29][0], 40);  // Abstract is not in the file
  EXPECT_TRUE(ShownMessages().isEmpty());

  // Reset brings Abstract back too.
  Form4->Resetparameters1Click();
  EXPECT_EQ(Form4->ParamValues[29][0], 150);
  EXPECT_EQ(Form4->ParamValues[4][2], 25);
}

TEST_F(ParamsWindow, SavedNamesGetTheExtension) {
  // The extension is compared with its case, so a name ending in capitals gets a second one.
  for (const auto& [typed, written] : std::vector<std::pair<QString, QString>>{
           {"plain", "plain.lnp"}, {"CAPS.LNP", "CAPS.LNP.lnp"}, {"ready.lnp", "ready.lnp"}}) {
    QFile::remove(TmpFile(written));
    SetFileDialogAnswerer([&](const FileDialogRequest&) { return FileDialogAnswer{true, TmpFile(typed), 1}; });
    Form4->Saveparameters1Click();
    EXPECT_TRUE(QFile::exists(TmpFile(written))) << written.toStdString();
  }
  // A place that cannot be written: an error box, nothing else.
  ShownMessages().clear();
  // No folder can be made under /proc, so opening fails also for a user with full rights.
  EXPECT_FALSE(Form4->SaveParameterFile("/proc/no/such/place.lnp"));
  EXPECT_EQ(ShownMessages().size(), 1);
}

TEST_F(ParamsWindow, AFullDiskKeepsTheOldParameterFileAndSaysSo) {
  const testing::FullDisk disk;
  if (!disk.Mounted()) GTEST_SKIP() << "no right to mount a small file system here";
  const QString name = disk.Path(QStringLiteral("Params.lnp"));
  // The first save must succeed, because the test needs an old file to lose. The disk is filled
  // only after its bytes have been read.
  ASSERT_TRUE(Form4->SaveParameterFile(name));
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray old = file.readAll();
  file.close();
  disk.Fill();
  ShownMessages().clear();
  EXPECT_FALSE(Form4->SaveParameterFile(name));
  ASSERT_EQ(ShownMessages().size(), 1);
  EXPECT_TRUE(ShownMessages()[0].contains("No space left on device")) << ShownMessages()[0].toStdString();
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The failed save must not have emptied or shortened the old file, so new contents may take its
  // place only once they are completely written.
  EXPECT_EQ(file.readAll(), old);
}

TEST_F(ParamsWindow, TheParameterFileDialogsGiveTheKeysBackToTheGoButton) {
  // Cancelled dialogs come first, then accepted ones, and saving comes before loading. The
  // accepted load therefore finds the file the accepted save has just written.
  for (bool accepted : {false, true}) {
    for (QAction* command : {Form4->Saveparameters1, Form4->Loadparameters1}) {
      Form4->TrackBar1->setFocus();
      SetFileDialogAnswerer([&](const FileDialogRequest&) {
        // A slider held the focus before, as after a drag on it.
        Form4->TrackBar1->setFocus();
        return FileDialogAnswer{accepted, TmpFile("focus.lnp"), 1};
      });
      command->trigger();
      EXPECT_EQ(Form4->focusWidget(), Form4->Go_Button) << accepted;
    }
  }
}

TEST_F(ParamsWindow, OddParameterFilesNeverChooseAHeading) {
  const QString name = TmpFile("odd.lnp");
  struct Case {
    const char* what;
    QByteArray text;
    int row;        // the selection afterwards
    QString shown;  // the start of what is shown; empty: nothing
  };
  QByteArray shortFile;
  // Three effects instead of 29, without a row line. The last value, 24, is then read as the row,
  // and it is a valid one.
  for (int k = 0; k < 3; ++k) shortFile += "[" + QByteArray::number(k) + "]\n1\n2\n3\n4\n24\n";
  QByteArray lfFile;
  for (int k = 0; k < 29; ++k) lfFile += "[" + QByteArray::number(k) + "]\n5\n6\n7\n8\n9\n";
  const std::vector<Case> cases = {
      {"missing", QByteArray(), 12, "File not found"},
      {"empty", "", 12, "The parameter file is empty."},
      {"short: its last value is the row", shortFile, 24, "The parameter file ends early"},
      {"line feeds only", lfFile + "31\n", 31, ""},
      {"a heading as the row", lfFile + "21\n", 12, "Row 21 is not an effect"},
      {"a row past the list", lfFile + "99\n", 12, "Row 99 is not an effect"},
      {"foreign", "<html>\n<body>\n", 12, "This is not a parameter file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Form4->Resetparameters1Click();
    Choose(12);
    QFile::remove(name);
    // A null text means that no file is written, an empty one that the file exists with no bytes.
    // The first two cases differ in just this.
    if (!c.text.isNull()) WriteFile(name, c.text);
    ShownMessages().clear();
    Form4->LoadParameterFile(name);
    // Row 12 was chosen before loading. Files that name no usable row leave it selected.
    EXPECT_EQ(Form4->ListBox1->ItemIndex(), c.row);
    EXPECT_EQ(Form4->EffectIndex, RowToEffect(c.row));
    if (c.shown.isEmpty()) {
      EXPECT_TRUE(ShownMessages().isEmpty()) << ShownMessages().join("|").toStdString();
    } else {
      ASSERT_EQ(ShownMessages().size(), 1);
      EXPECT_TRUE(ShownMessages().first().startsWith(c.shown)) << ShownMessages().first().toStdString();
    }
  }
  // What the short file gave: its values, then its last value for every slot after them.
  EXPECT_EQ(Form4->ParamValues[2][0], 10);  // the foreign file, the last case, stored nothing
  WriteFile(name, shortFile);
  Form4->LoadParameterFile(name);
  // Effect 2 is the last one the file holds, with 1, 2, 3, 4 and 24. From effect 3 up to 28 each
  // slot repeats the 24, and effect 29 keeps its default of 150.
  EXPECT_EQ(Form4->ParamValues[2][3], 4);
  EXPECT_EQ(Form4->ParamValues[3][0], 24);
  EXPECT_EQ(Form4->ParamValues[28][4], 24);
  EXPECT_EQ(Form4->ParamValues[29][0], 150);
  // The sliders show what the table holds for the effect the file chose (Cartoon 1).
  EXPECT_EQ(Form4->TrackBar1->Position(), 24);

  // The merge row, while the pictures differ in size, becomes the last row.
  MakeResultDiffer();
  // Row 33 is a valid row in itself, so this file loads without the pictures' sizes being at
  // fault; row 35 is taken in its place.
  WriteFile(name, lfFile + "33\n");
  Form4->LoadParameterFile(name);
  EXPECT_EQ(Form4->ListBox1->ItemIndex(), 35);
}

TEST_F(ParamsWindow, APresetListRenamesRowsAndSetsFourSlots) {
  const QString name = TmpFile("presets.lnp");
  Form4->ParamValues[0][4] = 61;
  // Each group has five lines, a name and four values. Group n goes to list row n and also to
  // entry n of ParamValues, headings counted, so the first name replaces a heading.
  WriteFile(name, "My pencil\r\n1\r\n2\r\n3\r\n4\r\nMy pastel\r\n5\r\n6\r\n7\r\n8\r\n");
  EXPECT_TRUE(Form4->ReadPresetList(name));
  EXPECT_EQ(Form4->ListBox1->Items[0], "My pencil");
  EXPECT_EQ(Form4->ListBox1->Items[1], "My pastel");
  EXPECT_EQ(Form4->ListBox1->Items[2], EffectRowText(EnglishTable(), 2));
  EXPECT_EQ((std::array<int, 4>{Form4->ParamValues[1][0], Form4->ParamValues[1][1], Form4->ParamValues[1][2],
                                Form4->ParamValues[1][3]}),
            (std::array<int, 4>{5, 6, 7, 8}));
  EXPECT_EQ(Form4->ParamValues[0][4], 61);  // slot 4 is not part of a group
  EXPECT_EQ(Form4->ParamValues[1][4], 0);
  EXPECT_TRUE(ShownMessages().isEmpty());

  QByteArray many;
  // One group more than the list has rows. The first 36 are taken, the last is dropped with a
  // message, and the call still returns true.
  for (int n = 0; n < 37; ++n) many += "Row " + QByteArray::number(n) + "\n1\n2\n3\n4\n";
  WriteFile(name, many);
  EXPECT_TRUE(Form4->ReadPresetList(name));
  EXPECT_EQ(Form4->ListBox1->Items[35], "Row 35");
  EXPECT_EQ(Form4->ParamValues[35][3], 4);
  ASSERT_EQ(ShownMessages().size(), 1);
  EXPECT_TRUE(ShownMessages().first().contains("more than 36"));

  ShownMessages().clear();
  EXPECT_FALSE(Form4->ReadPresetList(TmpFile("none.lnp")));
  EXPECT_EQ(ShownMessages(), QStringList{"File not found"});
  Form4->ApplyLanguageTable(EnglishTable());  // the rows' own texts again
  EXPECT_EQ(Form4->ListBox1->Items[0], "Pencil sketch effects");
}

TEST_F(ParamsWindow, DrawArmsTheRunTimerUnlessTheBatchWindowAsked) {
  Form4->Show();
  Form1->Timer1()->SetInterval(0);
  Form2->CancelRequested = false;
  QTest::mouseClick(Form4->SpeedButton1, Qt::LeftButton);
  EXPECT_FALSE(Form4->isVisible());
  EXPECT_TRUE(Form2->CancelRequested);
  EXPECT_EQ(Form1->Timer1()->Interval(), 400);
  Form1->Timer1()->SetInterval(0);

  // While the batch window is open, Draw only hides this window. No run is armed and nothing is
  // cancelled, since the timer keeps 0 and the flag stays false.
  Form2->show();
  Form4->Show();
  Form2->CancelRequested = false;
  Form4->SpeedButton1Click();
  EXPECT_FALSE(Form4->isVisible());
  EXPECT_FALSE(Form2->CancelRequested);
  EXPECT_EQ(Form1->Timer1()->Interval(), 0);
  Form2->hide();
}

TEST_F(ParamsWindow, TheCloseBoxDuringARunWaitsForIt) {
  Form4->Show();
  Form1->Running = true;
  Form2->CancelRequested = false;
  // The close box arrives as a close event from the window system.
  QCloseEvent closeBox;
  // The mark tells a close from the window system from one the program sends itself.
  QSpontaneKeyEvent::setSpontaneous(&closeBox);
  // QWidget's event is protected, but QObject's is public, so the cast lets the test hand the
  // event over directly.
  static_cast<QObject*>(Form4)->event(&closeBox);
  EXPECT_FALSE(closeBox.isAccepted());
  EXPECT_TRUE(Form4->isVisible());
  EXPECT_TRUE(Form4->CloseRequested());
  EXPECT_TRUE(Form2->CancelRequested);
  EXPECT_EQ(Form4->Timer2->Interval(), 500);
  Form1->Running = false;
  // The timer's handler is called by hand instead of waiting 500 ms. As the run has ended by now,
  // it carries out the close that was put off and stops the timer.
  Form4->Timer2Timer();
  EXPECT_FALSE(Form4->isVisible());
  EXPECT_FALSE(Form4->CloseRequested());
  EXPECT_EQ(Form4->Timer2->Interval(), 0);
}

TEST_F(ParamsWindow, PanningAndZoomKeepTheSquareInsideTheSource) {
  Form4->TrackBar6->SetPosition(25);
  Form4->PreviewCropX = Form4->PreviewCropY = 0;
  Form4->Timer1->SetInterval(0);
  const int w = Form1->SourceWidth(), h = Form1->SourceHeight();
  // The source must be wider than the square of 200, or there would be no room to move it to the
  // right.
  ASSERT_GT(w, 200);
  Form4->Image2MouseDown(100, 100);
  EXPECT_FALSE(Form4->Timer1->Enabled());
  EXPECT_TRUE(Form4->PreviewPanning());
  Form4->Image2MouseMove(40, 70);  // drags the picture left and up: the square moves right and down
  // The crop moves against the mouse: 100 - 40 = 60 across and 100 - 70 = 30 down. The timer is
  // armed with 100 but stays disabled until the button is released.
  EXPECT_EQ(Form4->PreviewCropX, 60);
  EXPECT_EQ(Form4->PreviewCropY, 30);
  EXPECT_EQ(Form4->PreviewCropWidth, 200);
  EXPECT_EQ(Form4->Timer1->Interval(), 100);
  Form4->Image2MouseMove(-5000, -5000);
  // However far the mouse goes, the square stops at the source's edge: its corner reaches w - 200
  // and h - 200 at most, and 0 at least.
  EXPECT_EQ(Form4->PreviewCropX, w - 200);
  EXPECT_EQ(Form4->PreviewCropY, h - 200);
  Form4->Image2MouseMove(5000, 5000);
  EXPECT_EQ(Form4->PreviewCropX, 0);
  Form4->Image2MouseUp();
  EXPECT_TRUE(Form4->Timer1->Enabled());
  EXPECT_FALSE(Form4->PreviewPanning());
  EXPECT_LE(Form4->Timer1->Interval(), 700);

  Form4->TrackBar6->SetPosition(100);  // zoom 25 %: a side of 800
  // The side is 200 x 100 / zoom: position 25 gives zoom 100 and a side of 200, position 100 gives
  // zoom 25 and a side of 800.
  EXPECT_EQ(Form4->PreviewZoom, 25);
  EXPECT_EQ(Form4->PreviewCropWidth, 800);
  EXPECT_EQ(Form4->TrackBar6->toolTip(), "25%");
  // The start picture is narrower and lower than the square: the square sits at 0.
  ASSERT_LT(std::max(w, h), 800);
  EXPECT_EQ(Form4->PreviewCropX, 0);
  EXPECT_EQ(Form4->PreviewCropY, 0);
  Form4->TrackBar6->SetPosition(25);
  EXPECT_EQ(Form4->PreviewZoom, 100);
  EXPECT_EQ(Form4->PreviewCropWidth, 200);
  EXPECT_LE(Form4->Timer1->Interval(), 700);
}

TEST_F(ParamsWindow, ShrinksToItsThumbnailAndComesBack) {
  Form4->Show();
  Form4->Image7Click();
  EXPECT_TRUE(Form4->Panel1Visible());
  EXPECT_TRUE(Form4->KeepMinimized());
  EXPECT_EQ(Form4->width(), 80);
  EXPECT_EQ(Form4->Image8->Picture.Width(), 80);
  EXPECT_FALSE(Form4->ThumbnailBitmap().Empty());
  EXPECT_TRUE(Form4->isVisible());
  // Saved sizes too small for the window are not taken over: it comes back at 525 by 562.
  Form4->SetSavedWidth(50);
  Form4->SetSavedHeight(60);
  Form4->Image8MouseEnter();
  EXPECT_FALSE(Form4->Panel1Visible());
  EXPECT_TRUE(Form4->KeepMinimized());
  EXPECT_EQ(Form4->width(), 525);
  EXPECT_EQ(Form4->height(), 562);
  EXPECT_TRUE(Form4->MainMenu1->isVisible());
  // SetUp does not touch this flag, so it is cleared here for the tests that follow.
  Form4->SetKeepMinimized(false);
}

TEST_F(ParamsWindow, CustomBrushesComeFromPictureFilesThatRead) {
  const QString bad = TmpFile("bad.png");
  // The name and the first bytes are those of a PNG, but no picture follows. The failure therefore
  // comes from reading, not from the file type.
  WriteFile(bad, "\x89PNG\r\n\x1a\n not really");
  const QString good = TmpFile("brush.bmp");
  Bitmap picture(10, 4);
  picture.Fill(RGB(10, 20, 30));
  WriteBmp(good.toStdString(), picture);
  Form4->CheckBox5_->setChecked(false);
  // A copy of the brush from before, to show that a file that fails to read leaves it unchanged.
  const Bitmap before = Repository->Picture(RepositoryPicture::CustomBrush);

  SetFileDialogAnswerer([&](const FileDialogRequest&) { return FileDialogAnswer{true, bad, 1}; });
  Form4->Show();
  Form4->spSkinButton1Click();
  EXPECT_EQ(ShownMessages().size(), 1);
  EXPECT_FALSE(Form4->CheckBox5());
  EXPECT_TRUE(Repository->Picture(RepositoryPicture::CustomBrush).SamePixels(before));
  EXPECT_TRUE(Form4->isVisible());  // shown again

  SetFileDialogAnswerer([&](const FileDialogRequest& r) {
    EXPECT_EQ(r.filter, "Image files (*.bmp, *.jpg, *.jpeg, *.png)|*.BMP;*.JPG;*.JPEG;*.PNG");
    return FileDialogAnswer{true, good, 1};
  });
  Form4->spSkinButton1Click();
  EXPECT_TRUE(Form4->CheckBox5());
  const Bitmap& brush = Repository->Picture(RepositoryPicture::CustomBrush);
  EXPECT_EQ(brush.Width(), 14);  // 10 x 142 div 100, the picture centred on white
  EXPECT_EQ(brush.Height(), 14);
  EXPECT_EQ(brush.canvas().Pixel(0, 0), clWhite);
  // The picture of 10 by 4 sits in a square of 14, so it starts at (14 - 10) / 2 = 2 across and
  // (14 - 4) / 2 = 5 down. This is its first pixel.
  EXPECT_EQ(brush.canvas().Pixel(2, 5), RGB(10, 20, 30));
  EXPECT_EQ(Form1->BrushDir(), QFileInfo(good).absolutePath());
  Form4->spSkinButton2Click();
  EXPECT_FALSE(Form4->CheckBox5());

  // Painting 4's brush: only a picture that reads sets the custom flag.
  Choose(14);
  Form4->Painting4CustomBrush = false;
  ShownMessages().clear();
  SetFileDialogAnswerer([&](const FileDialogRequest&) { return FileDialogAnswer{true, bad, 1}; });
  Form4->Button6Click();
  EXPECT_FALSE(Form4->Painting4CustomBrush);
  EXPECT_EQ(ShownMessages().size(), 1);
  // The preview is armed although the file could not be read.
  EXPECT_EQ(Form4->Timer1->Interval(), 1000);
  SetFileDialogAnswerer([&](const FileDialogRequest& r) {
    EXPECT_EQ(r.filter, "Transparent .png files (*.png)|*.PNG");
    return FileDialogAnswer{true, good, 1};
  });
  Form4->Button6Click();
  EXPECT_TRUE(Form4->Painting4CustomBrush);
  // This brush keeps the picture's own width of 10; it is not set in a larger white square as the
  // brush above.
  EXPECT_EQ(Repository->Picture(RepositoryPicture::Painting4Brush).Width(), 10);
  Form4->Button7Click();
  EXPECT_FALSE(Form4->Painting4CustomBrush);
  EXPECT_TRUE(Repository->Picture(RepositoryPicture::PaintBrush3D)
                  .SamePixels(Repository->Picture(RepositoryPicture::StandardPaintBrush3D)));
}

TEST(EffectSamplePopup, SamplesFollowTheRowsWithoutHeadings) {
  // A heading has no sample and gives -1. Other rows give their number less the headings above
  // them: row 22 has four, 0, 7, 10 and 21, and so is sample 18.
  EXPECT_EQ(SampleNumberOfRow(0), -1);
  EXPECT_EQ(SampleNumberOfRow(1), 0);
  EXPECT_EQ(SampleNumberOfRow(6), 5);
  EXPECT_EQ(SampleNumberOfRow(8), 6);
  EXPECT_EQ(SampleNumberOfRow(11), 8);
  EXPECT_EQ(SampleNumberOfRow(22), 18);
  EXPECT_EQ(SampleNumberOfRow(31), 26);
  EXPECT_EQ(SampleNumberOfRow(35), 29);
  for (int n = 0; n < kEffectSampleCount; ++n) EXPECT_EQ(SampleNumberOfRow(RowOfSampleNumber(n)), n);
}

TEST(EffectSamplePopup, FadesInAfterAMomentAndShowsTheHoveredSample) {
  testing::EnsureProgramStarted();
  for (int n = 0; n < kEffectSampleCount; ++n) {
    Bitmap sample(kEffectSampleSide, kEffectSampleSide);
    // The red value is the sample's number, so one pixel tells which sample is shown.
    sample.Fill(RGB(n, 0, 0));
    Form16->ImageList1[n] = sample;
  }
  Form16->show();
  EXPECT_TRUE(Form16->Timer1->Enabled());
  EXPECT_EQ(Form16->Timer1->Interval(), 750);
  EXPECT_EQ(Form16->Opacity(), 0);
  int ticks = 0;
  // The fade is stepped by hand, without waiting. The limit of 100 ends the loop if the timer
  // never stops itself.
  while (Form16->Timer1->Enabled() && ticks < 100) {
    Form16->Timer1Timer();
    ++ticks;
  }
  EXPECT_EQ(ticks, 46);  // 45 steps of 5, then the stop
  EXPECT_EQ(Form16->Opacity(), 225);
  Form16->ShowSample(SampleNumberOfRow(23));
  // Row 23 has four headings above it, so it shows sample 19.
  EXPECT_EQ(Form16->Image1->Picture.canvas().Pixel(5, 5), RGB(19, 0, 0));
  Form16->hide();
  EXPECT_EQ(Form16->Opacity(), 0);
  EXPECT_FALSE(Form16->Timer1->Enabled());

  // A sample not drawn yet is drawn once, when the popup shows it, outside any computation.
  int drawn = 0;
  // The function counts its calls in a local variable, so the real renderer must be back in place
  // before this test ends, as its last line does.
  Form16->SampleRenderer = [&](int n) {
    ++drawn;
    Bitmap sample(kEffectSampleSide, kEffectSampleSide);
    sample.Fill(RGB(0, n, 0));
    return sample;
  };
  Form16->ImageList1[7].reset();
  Form16->ShowSample(7);  // hidden: nothing is drawn
  // Drawing is put off to the event loop, so the loop has to run before the count means anything,
  // here and below.
  testing::LetLoopWait();
  EXPECT_EQ(drawn, 0);
  Form16->show();
  testing::LetLoopWait();
  EXPECT_EQ(drawn, 1);
  EXPECT_EQ(Form16->Image1->Picture.canvas().Pixel(5, 5), RGB(0, 7, 0));
  Form16->ShowSample(7);
  testing::LetLoopWait();
  // The sample drawn before is kept and shown again without a second call.
  EXPECT_EQ(drawn, 1);
  Form16->hide();
  Form16->SampleRenderer = RenderEffectSample;
}

TEST(EffectSamplePopup, ASampleIsTheEffectOnTheStartPicture) {
  testing::EnsureProgramStarted();
  const std::uint32_t seed = RandSeed;
  const Bitmap vivid = RenderEffectSample(SampleNumberOfRow(31));  // Vivify photo
  EXPECT_EQ(vivid.Width(), kEffectSampleSide);
  EXPECT_EQ(vivid.Height(), kEffectSampleSide);
  // Drawing a sample must leave the random seed as it was, or looking at the popup would change
  // the outcome of later random effects. The second drawing shows that a sample comes out the same
  // each time.
  EXPECT_EQ(RandSeed, seed);
  const Bitmap again = RenderEffectSample(SampleNumberOfRow(31));
  EXPECT_TRUE(vivid.SamePixels(again));
}

}  // namespace
}  // namespace limnara
