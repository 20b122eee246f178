// The script window: its file (the default grid's exact lines, repeated bytes after a load,
// refused counts that leave the grid alone, text that is not UTF-8), the effect list rows of
// the effect numbers, grid clicks, and the runner against the same steps done by hand.
#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "drawing/run_dispatcher.h"
#include "platform/language_table.h"
#include "tools/script_window.h"
#include "tools/tools_fixture.h"
#include "tools/wait_window.h"
#include "platform/window_helpers.h"
#include "support/full_disk.h"

namespace limnara {
namespace {

using testing::ShownMessages;

// Uses EXPECT because an ASSERT needs a function that returns nothing. A file that cannot be
// opened gives empty bytes after the recorded failure.
QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

// The file closes when the function ends, so the bytes are written out before the test reads or
// loads them.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

class ScriptFileTest : public testing::ToolsWindowTest {
 protected:
  void SetUp() override {
    ToolsWindowTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
  }
  void TearDown() override {
    // The program's own window is the one docked beside the parameters window.
    if (Form14) RegisterScriptWindow(Form14);
    ToolsWindowTest::TearDown();
  }
  QString Path(const char* name) const { return dir_.filePath(QLatin1String(name)); }
  QTemporaryDir dir_;
};

// The file holds the column count, the row count and then the cells column by column, one to a
// line, beginning with the header in row 0. That makes 2 + 7 x 50 = 352 line ends.
TEST_F(ScriptFileTest, DefaultGridSavesTheSevenColumnsOfFiftyRowsLineByLine) {
  TForm14 window;
  TForm14::SaveStringGrid(window.StringGrid1, Path("default.lns"));
  QByteArray expected = "7\r\n50\r\n";
  const char* headers[] = {"Action", "1", "2", "3", "4", "5", ""};
  for (const char* header : headers) {
    expected += header;
    expected += "\r\n";
    // Row 0 was the header, so 49 empty cells follow it in each column.
    for (int r = 1; r < 50; ++r) expected += "\r\n";
  }
  const QByteArray bytes = ReadBytes(Path("default.lns"));
  EXPECT_EQ(bytes.count("\r\n"), 352);
  EXPECT_EQ(bytes, expected);
}

TEST_F(ScriptFileTest, SaveLoadSaveRepeatsTheBytesAlsoAfterInsertLine) {
  TForm14 window;
  window.SetCell(0, 1, QStringLiteral("Crayon déjà vu"));
  window.SetCell(1, 1, QStringLiteral("12"));
  window.SetCell(6, 1, QStringLiteral("12"));
  window.SetCell(0, 2, QStringLiteral("Swap left and right images"));
  window.SetCell(6, 2, QStringLiteral("110"));
  // setCurrentCell takes the row first, while Cell and SetCell take the column first. This selects
  // row 2, and the line inserted there pushes the step with code 110 down to row 3.
  window.StringGrid1->setCurrentCell(2, 0);
  window.Insertline1Click();
  ASSERT_EQ(window.StringGrid1->rowCount(), 51);
  EXPECT_EQ(window.Cell(6, 2), QString());
  EXPECT_EQ(window.Cell(6, 3), QStringLiteral("110"));

  TForm14::SaveStringGrid(window.StringGrid1, Path("a.lns"));
  TForm14 other;
  TForm14::LoadStringGrid(other.StringGrid1, Path("a.lns"));
  // A new window has 50 rows, so the 51 must have come from the file.
  EXPECT_EQ(other.StringGrid1->rowCount(), 51);
  EXPECT_EQ(other.Cell(0, 1), QStringLiteral("Crayon déjà vu"));
  EXPECT_EQ(other.Cell(0, 0), QStringLiteral("Action"));
  TForm14::SaveStringGrid(other.StringGrid1, Path("b.lns"));
  EXPECT_EQ(ReadBytes(Path("a.lns")), ReadBytes(Path("b.lns")));

  // Delete line moves the rows below up and keeps the count.
  other.StringGrid1->setCurrentCell(2, 0);
  other.Deleteline1Click();
  EXPECT_EQ(other.StringGrid1->rowCount(), 51);
  EXPECT_EQ(other.Cell(6, 2), QStringLiteral("110"));
  // The last row is refilled with an empty one, which is how the count stays at 51.
  EXPECT_EQ(other.Cell(6, 50), QString());
}

TEST_F(ScriptFileTest, BadCountsAreRefusedAndTheGridKept) {
  // Puts the wanted number of filled lines after any two counts, so that a case can have the
  // counts wrong, the number of lines wrong, or both.
  const auto file = [](const QByteArray& counts, int cells) {
    QByteArray bytes = counts;
    for (int i = 0; i < cells; ++i) bytes += "x\r\n";
    return bytes;
  };
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {
      {"empty file", QByteArray()},
      {"six columns", file("6\r\n50\r\n", 300)},
      {"one row", file("7\r\n1\r\n", 7)},
      {"huge row count", file("7\r\n2000000000\r\n", 14)},
      {"negative row count", file("7\r\n-3\r\n", 0)},
      {"count not a number", file("7\r\nfifty\r\n", 350)},
      {"a line short", file("7\r\n50\r\n", 349)},
      {"a line too many", file("7\r\n50\r\n", 351)},
  };
  TForm14 window;
  window.SetCell(0, 1, QStringLiteral("kept"));
  window.SetCell(6, 1, QStringLiteral("12"));
  // Taken before the first bad file and compared after each one: a loader that wrote cells before
  // it had checked the whole file would show up here. The huge count times seven columns is
  // 14000000000, more than a 32-bit int holds.
  const ScriptCells before = TForm14::GridCells(window.StringGrid1);
  for (const auto& c : cases) {
    WriteBytes(Path("bad.lns"), c.bytes);
    EXPECT_THROW(TForm14::LoadStringGrid(window.StringGrid1, Path("bad.lns")), std::runtime_error) << c.what;
    EXPECT_EQ(TForm14::GridCells(window.StringGrid1).cells, before.cells) << c.what;
    EXPECT_EQ(window.StringGrid1->rowCount(), 50) << c.what;
  }
  // LF line ends and a row count of 2 load.
  WriteBytes(Path("lf.lns"), "7\n2\nAction\nPixelation\n1\n4\n2\n\n3\n\n4\n\n5\n\n\n10\n");
  // Two rows mean that each pair of lines is one column: "Action" and "Pixelation", then "1" and
  // "4", up to the empty header and "10". The grid shrinks from 50 rows to 2.
  TForm14::LoadStringGrid(window.StringGrid1, Path("lf.lns"));
  EXPECT_EQ(window.StringGrid1->rowCount(), 2);
  EXPECT_EQ(window.Cell(1, 1), QStringLiteral("4"));
  EXPECT_EQ(window.Cell(6, 1), QStringLiteral("10"));
}

// A cell longer than a number (or a step's name) can be makes no script: refused with the
// line it stands on, before the grid would lay its whole text out at every paint.
TEST_F(ScriptFileTest, OverlongCellsAreRefusedAndTheGridKept) {
  // Two rows: one step row with its name, its first value and its code.
  const auto script = [](const QString& name, const QString& value, const QString& code) {
    const QStringList lines = {"7", "2", "Action", name, "1", value, "2", "", "3", "", "4", "", "5", "", "", code};
    return (lines.join("\r\n") + "\r\n").toUtf8();
  };
  // Exactly as long as allowed. One letter more is refused below and this length loads at the end,
  // so both sides of the limit are tested.
  const QString longestName(kLongestStepName, QLatin1Char('a'));
  const struct {
    const char* what;
    QByteArray bytes;
    const char* message;
  } refused[] = {
      {"a value of twelve digits", script("Pixelation", "123456789012", "12"), "line 6 is longer than a number can be"},
      {"a code of a million digits", script("Pixelation", "4", QString(1000000, '1')), "line 16 is longer than a number"},
      {"a name too long", script(longestName + "a", "4", "12"), "line 4 is longer than a step's name can be"},
  };
  TForm14 window;
  window.SetCell(0, 1, QStringLiteral("kept"));
  const ScriptCells before = TForm14::GridCells(window.StringGrid1);
  for (const auto& c : refused) {
    WriteBytes(Path("long.lns"), c.bytes);
    // A try block in place of EXPECT_THROW, since the text of the message is checked as well.
    try {
      TForm14::LoadStringGrid(window.StringGrid1, Path("long.lns"));
      ADD_FAILURE() << c.what << " was loaded";
    } catch (const std::runtime_error& e) {
      EXPECT_TRUE(std::string_view(e.what()).find(c.message) != std::string_view::npos) << c.what << ": " << e.what();
    }
    EXPECT_EQ(TForm14::GridCells(window.StringGrid1).cells, before.cells) << c.what;
  }
  // The longest number and the longest name load.
  WriteBytes(Path("long.lns"), script(longestName, "-2147483648", "12"));
  // -2147483648 has eleven characters with its sign, the longest an int can need, while the value
  // of twelve digits above was refused.
  TForm14::LoadStringGrid(window.StringGrid1, Path("long.lns"));
  EXPECT_EQ(window.Cell(1, 1), QStringLiteral("-2147483648"));
  EXPECT_EQ(window.Cell(0, 1), longestName);
}

// The first save succeeds and leaves a good file. After the disk is filled, a second save has to
// fail with an exception and leave the first file untouched, which excludes truncating the old
// file before the new bytes are known to be stored.
TEST_F(ScriptFileTest, AFullDiskKeepsTheOldScriptAndNamesTheCause) {
  const testing::FullDisk disk;
  if (!disk.Mounted()) GTEST_SKIP() << "no right to mount a small file system here";
  TForm14 window;
  const QString name = disk.Path(QStringLiteral("steps.lns"));
  TForm14::SaveStringGrid(window.StringGrid1, name);
  const QByteArray old = ReadBytes(name);
  disk.Fill();
  // The grid must differ from what was saved; otherwise unchanged bytes would not show that the
  // old script survived.
  window.SetCell(0, 1, QStringLiteral("Pixelation"));
  window.SetCell(6, 1, QStringLiteral("12"));
  try {
    TForm14::SaveStringGrid(window.StringGrid1, name);
    ADD_FAILURE() << "the save reported success on a full disk";
  } catch (const std::runtime_error& e) {
    // The message must hold both the file name and the system's own text for a full disk.
    EXPECT_TRUE(QString::fromStdString(e.what()).contains(name)) << e.what();
    EXPECT_TRUE(std::string_view(e.what()).find("No space left on device") != std::string_view::npos) << e.what();
  }
  EXPECT_EQ(ReadBytes(name), old);
}

TEST_F(ScriptFileTest, BytesThatAreNotUtf8AreReadAsLatin1) {
  // The byte E9 would open a sequence of three bytes in UTF-8, but the "p" after it cannot
  // continue one. The text is therefore not UTF-8, and as Latin-1 the byte is an e with an acute
  // accent.
  QByteArray bytes = "7\r\n2\r\nAction\r\nCr\xe9pe\r\n";
  // Two rows of seven columns need 14 cells. The header and the name are two of them, so 12 empty
  // ones are left.
  for (int i = 0; i < 12; ++i) bytes += "\r\n";
  WriteBytes(Path("latin1.lns"), bytes);
  TForm14 window;
  TForm14::LoadStringGrid(window.StringGrid1, Path("latin1.lns"));
  EXPECT_EQ(window.Cell(0, 1), QString::fromUtf8("Cr\xc3\xa9pe"));
  // Written back as UTF-8.
  TForm14::SaveStringGrid(window.StringGrid1, Path("utf8.lns"));
  EXPECT_TRUE(ReadBytes(Path("utf8.lns")).contains("Cr\xc3\xa9pe"));
}

// The rows do not follow the effect numbers: effect 3 stands in row 8 and effect 16 in row 4.
// Numbers without a row, negative ones included, give -1 so that a caller can skip them.
TEST(ScriptEffectRows, getitemnumberGivesTheListRowOfEachEffect) {
  const struct {
    int effect, row;
  } cases[] = {{0, 1},   {1, 2},   {2, 3},   {16, 4},  {23, 5},  {24, 6},  {3, 8},   {21, 9},  {4, 11},
               {5, 12},  {7, 14},  {27, 19}, {28, 20}, {10, 22}, {17, 24}, {29, 29}, {12, 31}, {19, 32},
               {13, 33}, {14, 35}, {30, -1}, {99, -1}, {-1, -1}};
  for (const auto& c : cases) EXPECT_EQ(TForm14::getitemnumber(c.effect), c.row) << "effect " << c.effect;
}

// Works on the program's own script window, whose grid and timers outlive a test, in contrast to
// the separate windows made by the file tests.
class ScriptWindowTest : public testing::ToolsWindowTest {
 protected:
  void SetUp() override {
    ToolsWindowTest::SetUp();
    ASSERT_NE(Form14, nullptr);
    window = Form14;
    // The interval is set to 0 so that the tests need not wait for the timer's usual delay.
    window->Timer1->SetInterval(0);
    // Starts at row 1, because row 0 holds the column titles that the header paints. The row count
    // is put back afterwards, as an earlier test may have changed it.
    for (int r = 1; r < window->StringGrid1->rowCount(); ++r)
      for (int c = 0; c < kScriptColumns; ++c) window->SetCell(c, r, QString());
    window->StringGrid1->setRowCount(50);
  }
  // Fills one row as the script window stores it: a name in column 0, five values in columns 1 to
  // 5 and the code in column 6. The name "step" belongs to no effect, so the runner has to go by
  // the code.
  void Step(int row, int code, const std::array<QString, 5>& values = {}) {
    window->SetCell(0, row, QStringLiteral("step"));
    for (int slot = 0; slot < 5; ++slot) window->SetCell(slot + 1, row, values[slot]);
    window->SetCell(6, row, QString::number(code));
  }
  static std::array<QString, 5> Values(const SliderValues& v) {
    std::array<QString, 5> out;
    for (int i = 0; i < 5; ++i) out[i] = QString::number(v[i]);
    return out;
  }
  // Run, as its timer starts the runner.
  void RunScript() {
    // The steps are finished when this call returns, which the check of ScriptRunning relies on.
    // The loop after it waits for the closing part of the run.
    window->Timer2Timer();
    EXPECT_FALSE(window->ScriptRunning);
    EXPECT_TRUE(testing::RunLoopUntil([] { return !Form1->Running; }));
  }
  TForm14* window = nullptr;
};

TEST_F(ScriptWindowTest, ScriptIconOpensBothWindowsAndTheyMoveTogether) {
  // Where the user left the script window.
  window->show();
  window->move(40, 30);
  window->hide();
  Form4->hide();
  // Hovering swaps the dim icon for the highlighted one and back.
  Form4->show();
  ASSERT_TRUE(Form4->Image11->isVisible());
  ASSERT_FALSE(Form4->Image10->isVisible());
  // The events are made by hand, so the test does not depend on where the real pointer is.
  QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), Form4->Image11->mapToGlobal(QPointF(3, 3)));
  QApplication::sendEvent(Form4->Image11, &enter);
  EXPECT_TRUE(Form4->Image10->isVisible());
  EXPECT_FALSE(Form4->Image11->isVisible());
  QEvent leave(QEvent::Leave);
  // Sent to the other icon than the enter event, because the highlighted one is now in the place
  // of the dim one.
  QApplication::sendEvent(Form4->Image10, &leave);
  EXPECT_FALSE(Form4->Image10->isVisible());
  EXPECT_TRUE(Form4->Image11->isVisible());

  // A click on the highlighted icon: the parameters window by its command, the script window
  // on top of the others where it was and of its size. (This platform makes every window it
  // shows the active one, so that part is not looked at here.)
  QApplication::sendEvent(Form4->Image11, &enter);
  Form4->activateWindow();
  // Activation arrives through the event loop. It must have arrived before a window is moved,
  // since only the active one takes the other along.
  ASSERT_TRUE(testing::RunLoopUntil([] { return Form4->isActiveWindow(); }, 2000));
  // Read before the click, which must neither move nor resize the script window.
  const QPoint scriptAt = window->pos();
  const QSize scriptSize = window->size();
  QTest::mouseClick(Form4->Image10, Qt::LeftButton);
  EXPECT_FALSE(Form4->Image10->isVisible());
  EXPECT_TRUE(Form4->Image11->isVisible());
  EXPECT_TRUE(Form4->isVisible());
  ASSERT_TRUE(window->isVisible());
  EXPECT_TRUE(StaysOnTop(window));
  EXPECT_EQ(window->pos(), scriptAt);
  EXPECT_EQ(window->size(), scriptSize);

  // The active one of the two takes the other along at its side.
  window->activateWindow();
  ASSERT_TRUE(testing::RunLoopUntil([&] { return window->isActiveWindow(); }, 2000));
  window->move(120, 80);
  // The parameters window sits directly to the right with the tops level. With a script window 480
  // wide, moving it to x = 120 would put the other at 600.
  EXPECT_EQ(Form4->frameGeometry().topLeft(), QPoint(120 + window->frameGeometry().width(), 80));
  Form4->activateWindow();
  ASSERT_TRUE(testing::RunLoopUntil([] { return Form4->isActiveWindow(); }, 2000));
  Form4->move(900, 60);
  // The same rule from the other side: the script window's left edge is the parameters window's x
  // less the script window's own width.
  EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(900 - window->frameGeometry().width(), 60));
  // A window that is not the active one moves alone.
  const QPoint paramsAt = Form4->pos();
  // Form4 is still the active window here, so it must stay where it is.
  window->move(300, 300);
  EXPECT_EQ(Form4->pos(), paramsAt);
  window->hide();
  Form4->hide();
}

// The same effect and resize are done twice, first through the windows and then by the script, and
// the results must agree pixel by pixel. Both start from the same source and the same slider
// values.
TEST_F(ScriptWindowTest, EffectThenPictureStepGivesWhatTheTwoDoneByHandGive) {
  const Bitmap source = testing::PhotoCrop(40, 30, 120, 90);
  const SliderValues sliders = ParamDefaults(EffectNumber(TEffectKind::VivifyPhoto));

  InstallPictures(source, source);
  ChooseEffect(EffectNumber(TEffectKind::VivifyPhoto), sliders);
  const int startSteps = Form1->HistoryCount();
  Form4->SpeedButton1Click();
  // Waits for the new history step as well as the end of the run. RunHasEnded alone could already
  // be true before the effect has started.
  ASSERT_TRUE(testing::RunLoopUntil([&] { return Form1->HistoryCount() > startSteps && RunHasEnded(); }));
  window->resizerightimage(70, 50);
  const Bitmap byHand = Form1->Image2();
  const int byHandSteps = Form1->HistoryCount() - startSteps;
  EXPECT_EQ(byHandSteps, 2);

  InstallPictures(source, source);
  Form4->ListBox1->SetItemIndex(EffectToRow(EffectNumber(TEffectKind::Painting1)));  // something else shows before the run
  Form4->ListBox1Click();
  Step(1, EffectNumber(TEffectKind::VivifyPhoto), Values(sliders));
  // Row 2 is left empty on purpose: the runner has to pass over it. Code 109 resizes the result to
  // the first two values, as resizerightimage does above.
  Step(3, 109, {QStringLiteral("70"), QStringLiteral("50")});
  const int before = Form1->HistoryCount();
  RunScript();
  EXPECT_EQ(Form1->Image2().Width(), 70);
  EXPECT_TRUE(Form1->Image2().SamePixels(byHand));
  // One history step each, and the source put back at the end.
  EXPECT_EQ(Form1->HistoryCount() - before, byHandSteps + 1);
  EXPECT_TRUE(Form1->Image1().SamePixels(source));
  EXPECT_EQ(Opacity(window), 255);
  EXPECT_EQ(Opacity(Form4), 255);
  EXPECT_TRUE(ShownMessages().isEmpty()) << ShownMessages().join(QLatin1Char('|')).toStdString();
}

TEST_F(ScriptWindowTest, AStopDuringTheFirstStepEndsTheScriptAndGivesTheOptionsBack) {
  const Bitmap source = testing::PhotoCrop(0, 0, 160, 120);
  InstallPictures(source, source);
  // Both options are switched on so that the test can see them go off during the run and come back
  // after it. An option that was off must also stay off.
  Form4->CheckBox1->setChecked(true);
  Form4->CheckBox4->setChecked(true);
  Step(1, EffectNumber(TEffectKind::Painting3), Values(ParamDefaults(EffectNumber(TEffectKind::Painting3))));
  Step(2, 109, {QStringLiteral("50"), QStringLiteral("40")});
  bool optionsOffDuringRun = false;
  // The action runs at the first poll inside the first step, a moment the test body cannot reach
  // because RunScript is still under way. The state of the options is copied there for the checks
  // below.
  testing::AtFirstPoll stop([&] {
    optionsOffDuringRun = !Form4->CheckBox1->isChecked() && !Form4->CheckBox4->isChecked();
    // Set before the cancel command so that the question it raises is answered with OK.
    testing::NextAnswer() = MsgResult::Ok;
    Runs->Canceloperation1Click();
  });
  RunScript();
  // Without this check the test could pass although the stop was never asked for.
  EXPECT_TRUE(stop.Fired());
  EXPECT_TRUE(optionsOffDuringRun);
  // A width of 50 could come only from the resize in row 2, so another width shows that the script
  // ended with the stopped step.
  EXPECT_NE(Form1->Image2().Width(), 50) << "the step after the stopped one ran";
  EXPECT_TRUE(Form4->CheckBox1->isChecked());
  EXPECT_TRUE(Form4->CheckBox4->isChecked());
  EXPECT_FALSE(Form4->CheckBox3_->isChecked());
  EXPECT_TRUE(Form1->Image1().SamePixels(source));
}

TEST_F(ScriptWindowTest, CodesNoRowHoldsAreSkippedAndABadCodeEndsWithOneMessage) {
  const Bitmap source = testing::PhotoCrop(0, 0, 80, 60);
  InstallPictures(source, source);
  // Codes 45 and -2 are numbers without an effect, so they are skipped silently and row 3 still
  // runs. The "x1" in row 4 is no number: it ends the script there with one message. Row 5 would
  // make the picture 40 wide, so the expected width of 30 shows that it was not reached.
  Step(1, 45);
  Step(2, -2);
  Step(3, 109, {QStringLiteral("30"), QStringLiteral("20")});
  window->SetCell(6, 4, QStringLiteral("x1"));
  Step(5, 109, {QStringLiteral("40"), QStringLiteral("40")});
  RunScript();
  EXPECT_EQ(Form1->Image2().Width(), 30);
  ASSERT_EQ(ShownMessages().size(), 1);
  EXPECT_TRUE(ShownMessages().first().contains(QStringLiteral("row 4")));
  window->show();
}

TEST_F(ScriptWindowTest, RunIsRefusedWhileARunIsUnderWay) {
  // Set by hand to imitate a running script. Timer2 starts the runner, so its staying idle is the
  // proof that the click was refused.
  window->ScriptRunning = true;
  window->SpeedButton1Click();
  EXPECT_FALSE(window->Timer2->Active());
  // Put back because the window is shared; later tests could not start a script otherwise.
  window->ScriptRunning = false;
}

TEST_F(ScriptWindowTest, GridClickSetsTheCellAndLeavesTheSelectionForAnUnknownCode) {
  window->show();
  Step(1, 45, {QStringLiteral("3")});
  Form4->ListBox1->SetItemIndex(EffectToRow(EffectNumber(TEffectKind::Pixelation)));
  const int selected = Form4->ListBox1->ItemIndex();
  QStringList prompts;
  // Records the prompt together with the text offered, so one string shows both: "# = " with the
  // old value 3 becomes "# = 3". The answer stays "9" until another answerer is set.
  SetInputBoxAnswerer([&](const InputBoxRequest& r) {
    prompts << r.prompt + r.text;
    return InputBoxAnswer{true, QStringLiteral("9")};
  });
  window->StringGrid1->setCurrentCell(1, 1);
  window->StringGrid1MouseUp(Qt::LeftButton);
  EXPECT_EQ(prompts, QStringList{QStringLiteral("# = 3")});
  EXPECT_EQ(window->Cell(1, 1), QStringLiteral("9"));
  // The value is stored although code 45 belongs to no effect, but the list keeps its old
  // selection.
  EXPECT_EQ(Form4->ListBox1->ItemIndex(), selected);
  // The click moves the current cell back to column 0, which is why each later click sets the cell
  // again.
  EXPECT_EQ(window->StringGrid1->currentColumn(), 0);

  // A known code selects its effect and sets the slider; a text that is no number is not kept.
  Step(2, EffectNumber(TEffectKind::Pixelation), {QStringLiteral("4")});
  // Row 2, column 1: the first value of the second step, which Cell reads as (1, 2).
  window->StringGrid1->setCurrentCell(2, 1);
  window->StringGrid1MouseUp(Qt::LeftButton);
  EXPECT_EQ(Form4->EffectIndex, EffectNumber(TEffectKind::Pixelation));
  // Column 1 belongs to slider 0, and the answer 9 reaches the slider as well as the cell.
  EXPECT_EQ(Form4->SlotSlider(0)->Position(), 9);
  SetInputBoxAnswerer([](const InputBoxRequest&) { return InputBoxAnswer{true, QStringLiteral("nine")}; });
  window->StringGrid1->setCurrentCell(2, 1);
  window->StringGrid1MouseUp(Qt::LeftButton);
  // "nine" was refused, so the 9 from the previous click remains.
  EXPECT_EQ(window->Cell(1, 2), QStringLiteral("9"));
  window->hide();
  Form4->hide();
}

TEST_F(ScriptWindowTest, ResizeEntryAsksForBothSizesAndAddCurrentEffectStopsAtTheLastRow) {
  QStringList prompts;
  SetInputBoxAnswerer([&](const InputBoxRequest& r) {
    prompts << r.prompt;
    // The answer depends on the prompt, so swapped sizes would be noticed: 64 belongs in column 1
    // and 48 in column 2.
    return InputBoxAnswer{true, r.prompt == QLatin1String("x = ") ? QStringLiteral("64") : QStringLiteral("48")};
  });
  window->StringGrid1->setCurrentCell(1, 0);
  window->Resizerightpanelimage1->trigger();
  EXPECT_EQ(prompts, (QStringList{QStringLiteral("x = "), QStringLiteral("y = ")}));
  EXPECT_EQ(window->Cell(1, 1), QStringLiteral("64"));
  EXPECT_EQ(window->Cell(2, 1), QStringLiteral("48"));
  EXPECT_EQ(window->Cell(6, 1), QStringLiteral("109"));

  ChooseEffect(EffectNumber(TEffectKind::VivifyPhoto), ParamDefaults(EffectNumber(TEffectKind::VivifyPhoto)));
  const int last = window->StringGrid1->rowCount() - 1;
  // On the last row the effect is still written, but there is no next row to move to and none is
  // added.
  window->StringGrid1->setCurrentCell(last, 0);
  window->Addcurrenteffect1Click();
  EXPECT_EQ(window->StringGrid1->currentRow(), last);
  EXPECT_EQ(window->Cell(6, last), QString::number(EffectNumber(TEffectKind::VivifyPhoto)));
}

// At its fixed size the window shows the name and the five value columns whole, whatever the
// visual style, and the header row stays above the steps while they scroll.
TEST_F(ScriptWindowTest, TheColumnsFitTheWindowAndTheHeaderRowStays) {
  QTableWidget* grid = window->StringGrid1;
  // The style belongs to the shared main window, so it is remembered and set back after the loop.
  const VisualStyle style = Form1->Style();
  for (const VisualStyle look : {VisualStyle::Charcoal, VisualStyle::Slate, VisualStyle::Obsidian}) {
    Form1->SetStyle(look);
    window->show();
    testing::LetLoopWait();
    SCOPED_TRACE(static_cast<int>(look));
    const QFontMetrics metrics = grid->fontMetrics();
    // Column 6 is left out since it holds the codes and stays hidden. The others must end inside
    // the visible area and be wide enough for the digits of "255".
    for (int c = 0; c <= 5; ++c) {
      EXPECT_LE(grid->columnViewportPosition(c) + grid->columnWidth(c), grid->viewport()->width()) << c;
      EXPECT_GE(grid->columnWidth(c), metrics.horizontalAdvance(QStringLiteral("255"))) << c;
    }
    EXPECT_TRUE(grid->isColumnHidden(6));
    EXPECT_GE(grid->columnWidth(0), metrics.horizontalAdvance(QStringLiteral("Pencil sketch 3 (color)")));
    window->hide();
  }
  Form1->SetStyle(style);

  window->show();
  testing::LetLoopWait();
  QHeaderView* header = grid->horizontalHeader();
  ASSERT_TRUE(header->isVisible());
  // Row 0 is hidden in the grid itself, as the header shows its texts; otherwise the titles would
  // appear twice.
  EXPECT_TRUE(grid->isRowHidden(0));
  grid->scrollToBottom();
  testing::LetLoopWait();
  // Scrolled to the end, the middle of the view must show a row from the lower half of the 50.
  EXPECT_GT(grid->rowAt(grid->viewport()->height() / 2), 25);
  EXPECT_LE(header->geometry().bottom(), grid->viewport()->geometry().top());
  const QImage shown = header->grab().toImage();
  // The header paints the grid's row 0 ("Action", "1" to "5"), which the script file keeps.
  EXPECT_EQ(window->Cell(0, 0), EnglishText(226));
  // Emptying the cell must change the painted header, and setting the text again must give the
  // same picture as before. This shows that the header reads row 0 each time it paints and keeps
  // no copy.
  window->SetCell(0, 0, QString());
  testing::LetLoopWait();
  EXPECT_NE(header->grab().toImage(), shown) << "the header follows row 0";
  window->SetCell(0, 0, EnglishText(226));
  testing::LetLoopWait();
  EXPECT_EQ(header->grab().toImage(), shown);
  window->hide();
}

// One border and a fixed size; Esc closes nothing; the two questions without a title show none.
TEST_F(ScriptWindowTest, FixedBorderEscAndUntitledQuestions) {
  window->show();
  // Equal minimum and maximum sizes fix the window, so the resize to 900 x 900 below has no
  // effect.
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_EQ(window->width(), 473);
  EXPECT_GE(window->height(), 533);
  const Qt::WindowFlags flags = window->windowFlags();
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  const QSize size = window->size();
  window->resize(900, 900);
  EXPECT_EQ(window->size(), size);
  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_TRUE(window->isVisible());

  QStringList titles;
  // Both answerers cancel after noting the title, so the questions change nothing in the script.
  SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
    titles << r.caption;
    return MsgResult::Cancel;
  });
  SetInputBoxAnswerer([&](const InputBoxRequest& r) {
    titles << r.title;
    return InputBoxAnswer{false, QString()};
  });
  window->Newscript1Click();
  Step(1, EffectNumber(TEffectKind::Pixelation), {QStringLiteral("4")});
  window->StringGrid1->setCurrentCell(1, 1);
  window->StringGrid1MouseUp(Qt::LeftButton);
  // One title comes from the question about a new script and one from the input box of the grid
  // click. The count makes sure that both were asked before the titles are judged.
  ASSERT_EQ(titles.size(), 2);
  // Blank, not empty: the desktop writes the program's name into a title that is empty.
  for (const QString& title : titles) {
    EXPECT_FALSE(title.isEmpty());
    EXPECT_TRUE(title.trimmed().isEmpty()) << title.toStdString();
  }
  window->hide();
  Form4->hide();
}

}  // namespace
}  // namespace limnara
