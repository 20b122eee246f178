/*
 * Checks how the settings travel between a SettingsValues, its 43 lines of text, the file on disk
 * and the program's forms. SettingsLines turns values into lines, SplitSettingsText cuts file
 * bytes into lines again, and ReadSettingsLines fills a SettingsValues from them, telling what a
 * line is by its place. The plain tests work on text and files alone; the SettingsThroughTheWindow
 * tests load a file into the running forms. These share one started program and one settings file,
 * so what a test leaves behind is there for the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include "platform/settings_file.h"
#include "drawing/add_text_window.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/effect_sample_popup.h"
#include "drawing/frames_window.h"
#include "program_fixture.h"
#include "support/full_disk.h"

namespace limnara {
namespace {

// A value equal to its default would hide a line that was not read, so the frame style is 4 where
// the default is 1, the language French where it is void, and the update check off where it is on.
// Other tests repeat these values as literals, so a change here has to be made there too.
SettingsValues Sample() {
  SettingsValues v;
  v.SkinNumber = 2;
  v.Left = 12;
  v.Top = 34;
  v.Width = 1100;
  v.Height = 760;
  v.Language = "French";
  v.OpenDir = "/home/ana/Pictures";
  v.BrushDir = "/home/ana/Brushes";
  v.FrameStyle = 4;
  v.UpDown2 = 7;
  v.UpDown3 = 3;
  v.UpDown4 = 2;
  v.TrackBar1 = -40;
  v.TrackBar2 = 0;
  v.TrackBar3 = 255;
  v.Shape1Color = RGB(10, 20, 30);
  v.Shape2Color = RGB(250, 240, 230);
  v.Edit1 = 220;
  v.Edit2 = 60;
  v.AddFrame = true;
  v.TextLine = "Summer 2024 ";
  v.PositionPreset = 8;
  v.UserX = 14;
  v.UserY = -3;
  v.FontName = "DejaVu Serif";
  v.FontSize = 36;
  v.Bold = true;
  v.StrikeOut = true;
  v.FontColor = 255;
  v.TextureNumber = 6;
  v.TextureStrength = 2;
  v.CheckForUpdates = false;
  v.ShowPreview = false;
  v.SaveParametersInFilename = true;
  return v;
}

TEST(SettingsFile, FortyThreeLinesReadBackWhole) {
  const QStringList lines = SettingsLines(Sample());
  ASSERT_EQ(lines.size(), kSettingsLines);
  EXPECT_EQ(lines[0], "[Skin number]");
  EXPECT_EQ(lines[20], QString::number(RGB(10, 20, 30)));
  EXPECT_EQ(lines[24], "Checked");
  EXPECT_EQ(lines[32], "Bold Strikeout ");
  EXPECT_EQ(lines[42], "True");
  SettingsValues back;
  EXPECT_EQ(ReadSettingsLines(lines, back), 43);
  // Index 24 is the add-frame line. It is written as Checked here but never read, so back still
  // holds false and writes Unchecked; all other lines must be equal.
  EXPECT_EQ(SettingsLines(back), lines.mid(0, 24) + QStringList{"Unchecked"} + lines.mid(25));
  // A line feed inside a value stays inside its line.
  SettingsValues odd = Sample();
  // Only the line feed is replaced, by one blank; the carriage return before it stays, and the
  // line count is still 43.
  odd.OpenDir = "/home/ana/two\nlines";
  odd.TextLine = "a\r\nb";
  EXPECT_EQ(SettingsLines(odd).size(), kSettingsLines);
  EXPECT_EQ(ReadSettingsLines(SplitSettingsText(SettingsLines(odd).join("\r\n").toUtf8()), back), 43);
  EXPECT_EQ(back.OpenDir, "/home/ana/two lines");
  EXPECT_EQ(back.TextLine, "a\r b");
  EXPECT_EQ(back.FontName, "DejaVu Serif");
}

// Each case damages one line of a good file and names what falls back. A bad number costs its own
// value only, a bad check line the values of its section.
TEST(SettingsFile, ABadLineKeepsItsDefaultAndEveryOtherLineIsRead) {
  const QStringList good = SettingsLines(Sample());
  const SettingsValues defaults;
  struct Case {
    const char* what;
    int line;          // 1-based line to replace
    const char* text;  // its new text
    // What keeps its default; everything else is as Sample() has it.
    std::function<void(SettingsValues&, const SettingsValues&)> keepDefault;
  };
  // The colours are tried on both sides of their range, which ends at 0xFFFFFF or 16777215:
  // 16777216 is the first number past it, and -1 lies below zero. 4294967295 would not fit a
  // signed 32-bit int either.
  const Case cases[] = {
      {"style 4 is no style", 2, "4", [](SettingsValues& v, const SettingsValues& d) { v.SkinNumber = d.SkinNumber; }},
      {"a word for a number", 15, "seven", [](SettingsValues& v, const SettingsValues& d) { v.UpDown2 = d.UpDown2; }},
      {"a number too large for 32 bits", 4, "99999999999",
       [](SettingsValues& v, const SettingsValues& d) { v.Left = d.Left; }},
      {"a colour with a blank", 21, " 255",
       [](SettingsValues& v, const SettingsValues& d) { v.Shape1Color = d.Shape1Color; }},
      {"a negative colour", 21, "-1",
       [](SettingsValues& v, const SettingsValues& d) { v.Shape1Color = d.Shape1Color; }},
      {"a colour beyond red, green and blue", 22, "4294967295",
       [](SettingsValues& v, const SettingsValues& d) { v.Shape2Color = d.Shape2Color; }},
      {"a colour with a high byte", 22, "16777216",
       [](SettingsValues& v, const SettingsValues& d) { v.Shape2Color = d.Shape2Color; }},
      {"the language header misspelt", 8, "[Langage]",
       [](SettingsValues& v, const SettingsValues& d) { v.Language = d.Language; }},
      {"the frames header lost", 13, "",
       [](SettingsValues& v, const SettingsValues& d) {
         // Only the frame lines fall back; the sections after them are read.
         v.FrameStyle = d.FrameStyle, v.UpDown2 = d.UpDown2, v.UpDown3 = d.UpDown3, v.UpDown4 = d.UpDown4;
         v.TrackBar1 = d.TrackBar1, v.TrackBar2 = d.TrackBar2, v.TrackBar3 = d.TrackBar3;
         v.Shape1Color = d.Shape1Color, v.Shape2Color = d.Shape2Color, v.Edit1 = d.Edit1, v.Edit2 = d.Edit2;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QStringList lines = good;
    lines[c.line - 1] = QString::fromUtf8(c.text);
    SettingsValues v;
    EXPECT_EQ(ReadSettingsLines(lines, v), 43);
    SettingsValues expected = Sample();
    c.keepDefault(expected, defaults);
    // Compared as written, which covers every value (the add-frame line is never read back).
    QStringList expectedLines = SettingsLines(expected);
    expectedLines[24] = "Unchecked";
    EXPECT_EQ(SettingsLines(v), expectedLines);
  }
}

TEST(SettingsFile, AFileEndingEarlyOrShiftedKeepsTheDefaultsFromThere) {
  const QStringList good = SettingsLines(Sample());
  SettingsValues v;
  // The cut falls inside the frames section: index 19, TrackBar3, is the last line present, and
  // the fill colour at index 20 is the first to keep its default.
  EXPECT_EQ(ReadSettingsLines(good.mid(0, 20), v), 20);
  EXPECT_EQ(v.TrackBar3, 255);
  EXPECT_EQ(v.Shape1Color, clBlack);
  EXPECT_EQ(v.Language, "French");
  EXPECT_TRUE(v.CheckForUpdates);
  SettingsValues none;
  EXPECT_EQ(ReadSettingsLines({}, none), 0);
  EXPECT_EQ(SettingsLines(none), SettingsLines(SettingsValues()));
  // A line taken out shifts everything after it: no check line matches at its place any more,
  // so nothing after it is taken for what it is not.
  QStringList shifted = good;
  shifted.removeAt(3);
  SettingsValues s;
  // Without the Left line, [Language] stands at index 6 instead of 7. One misspelt check line
  // still gives 43, as the later ones match; here no later one is at its place, so the count ends
  // with the 7 lines in front of the language section.
  EXPECT_EQ(ReadSettingsLines(shifted, s), 7);
  EXPECT_EQ(s.SkinNumber, 2);
  EXPECT_EQ(s.Language, "void");
  EXPECT_EQ(s.FrameStyle, 1);
  EXPECT_EQ(s.TextLine, QString());
  EXPECT_FALSE(s.SaveParametersInFilename);
}

// The values a file can hold, written and read again: each comes back as it went.
TEST(SettingsFile, OddValuesSurviveASave) {
  struct Case {
    const char* what;
    std::function<void(SettingsValues&)> set;
  };
  // The texts with carriage returns are the hard ones, because lines also end in CR LF. Two
  // returns are written as three followed by a line feed, and the split may take away only the
  // last of them.
  const Case cases[] = {
      {"a lone carriage return inside a text", [](SettingsValues& v) { v.TextLine = "Summer\r2024"; }},
      {"a folder ending in a carriage return", [](SettingsValues& v) { v.OpenDir = "/home/ana/odd\r"; }},
      {"a language that is only a carriage return", [](SettingsValues& v) { v.Language = "\r"; }},
      {"two carriage returns", [](SettingsValues& v) { v.BrushDir = "\r\r"; }},
      {"blanks and tabs around a text", [](SettingsValues& v) { v.TextLine = " \t two  blanks \t"; }},
      {"a text that looks like a check line", [](SettingsValues& v) { v.TextLine = "[Language]"; }},
      {"an empty font name", [](SettingsValues& v) { v.FontName = ""; }},
      {"letters beyond ASCII", [](SettingsValues& v) { v.FontName = QString::fromUtf8("Ébène ☕ 字体"); }},
      {"the extreme numbers", [](SettingsValues& v) {
         // The font colour takes the whole int range, unlike the two shape colours, which must lie
         // between 0 and 0xFFFFFF.
         v.Left = std::numeric_limits<int>::min();
         v.Top = std::numeric_limits<int>::max();
         v.FontColor = std::numeric_limits<int>::min();
       }},
      {"the extreme colours", [](SettingsValues& v) {
         v.Shape1Color = 0;
         v.Shape2Color = 0xFFFFFF;
       }},
      {"every style word", [](SettingsValues& v) { v.Bold = v.Italic = v.Underline = v.StrikeOut = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsValues v = Sample();
    c.set(v);
    v.AddFrame = false;  // never read back
    const QStringList written = SettingsLines(v);
    SettingsValues back;
    ASSERT_EQ(ReadSettingsLines(SplitSettingsText((written.join("\r\n") + "\r\n").toUtf8()), back), 43);
    EXPECT_EQ(SettingsLines(back), written);
  }
}

// Files that once lost lines or changed values on a save: read, written, read again, the
// values stay as the first reading gave them, and nothing after a bad line was lost.
TEST(SettingsFile, RegressionFilesReadTheSameAfterASave) {
  const QDir folder(QString::fromUtf8(LIMNARA_SETTINGS_REGRESSIONS));
  const QStringList files = folder.entryList({"*.ini"}, QDir::Files, QDir::Name);
  // Without this a wrong or empty folder would let the loop run zero times and the test pass.
  ASSERT_FALSE(files.isEmpty());
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    QFile file(folder.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    SettingsValues first;
    ReadSettingsLines(SplitSettingsText(file.readAll()), first);
    const QStringList written = SettingsLines(first);
    SettingsValues second;
    ReadSettingsLines(SplitSettingsText((written.join("\r\n") + "\r\n").toUtf8()), second);
    EXPECT_EQ(SettingsLines(second), written);
    EXPECT_TRUE(second.SaveParametersInFilename) << "line 43 was lost";
  }
  QFile negative(folder.filePath("negative_colours.ini"));
  ASSERT_TRUE(negative.open(QIODevice::ReadOnly));
  SettingsValues v;
  ReadSettingsLines(SplitSettingsText(negative.readAll()), v);
  // Both colours fall back to their defaults, black for the fill and white for the lines, and the
  // next line, Edit1, is still read.
  EXPECT_EQ(SettingsLines(v)[20], QString::number(clBlack));
  EXPECT_EQ(SettingsLines(v)[21], QString::number(clWhite));
  EXPECT_EQ(v.Edit1, 220);
  QFile returns(folder.filePath("lone_carriage_returns.ini"));
  ASSERT_TRUE(returns.open(QIODevice::ReadOnly));
  ReadSettingsLines(SplitSettingsText(returns.readAll()), v);
  EXPECT_EQ(v.TextLine, "Summer\r2024");
  EXPECT_EQ(v.OpenDir, "/home/ana/odd\r");
  EXPECT_EQ(v.Language, "\r");
}

// Words count only in their exact spelling: bold is passed over while the two words after it are
// taken. A switch holding true, TRUE or yes is off, which is no fallback, since the update check
// ends up false although its default is true.
TEST(SettingsFile, SwitchesAndStyleWordsAreExact) {
  QStringList lines = SettingsLines(Sample());
  lines[32] = "bold Italic Underline";
  lines[38] = "true";
  lines[40] = "TRUE";
  lines[42] = "yes";
  SettingsValues v;
  v.Bold = false;
  ASSERT_EQ(ReadSettingsLines(lines, v), 43);
  EXPECT_FALSE(v.Bold);
  EXPECT_TRUE(v.Italic);
  EXPECT_TRUE(v.Underline);
  EXPECT_FALSE(v.CheckForUpdates);
  EXPECT_FALSE(v.ShowPreview);
  EXPECT_FALSE(v.SaveParametersInFilename);
}

TEST(SettingsFile, ForeignFilesAndLineEnds) {
  // Lines end at the line feed, and one carriage return before it goes too. The line end after c
  // opens no fourth line.
  EXPECT_EQ(SplitSettingsText("a\r\nb\nc\r\n"), (QStringList{"a", "b", "c"}));
  SettingsValues v;
  EXPECT_EQ(ReadSettingsLines(SplitSettingsText("[General]\nwidth=3\n"), v), 0);
  EXPECT_EQ(ReadSettingsLines(SplitSettingsText(QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 12)), v), 0);
  const QByteArray lf = SettingsLines(Sample()).join('\n').toUtf8();
  EXPECT_EQ(ReadSettingsLines(SplitSettingsText(lf), v), 43);
  int n = 0;
  // The smallest int must pass although its digits alone, 2147483648, are one more than the
  // largest int, 2147483647; without the sign the same digits are refused.
  EXPECT_TRUE(ParseDecimal("-2147483648", n));
  EXPECT_EQ(n, -2147483648);
  EXPECT_FALSE(ParseDecimal("2147483648", n));
  EXPECT_FALSE(ParseDecimal("-", n));
  EXPECT_FALSE(ParseDecimal("", n));
  EXPECT_FALSE(ParseDecimal("$1F", n));
}

TEST(SettingsFile, WritingEndsInCrLfAndAFailedWriteKeepsTheOldFile) {
  const QString dir = QStringLiteral(LIMNARA_TEST_TMP "/settings");
  QDir().mkpath(dir);
  const QString path = dir + "/Limnara.ini";
  ASSERT_TRUE(WriteSettingsFile(path, SettingsLines(Sample())));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  file.close();
  EXPECT_TRUE(bytes.startsWith("[Skin number]\r\n2\r\n"));
  EXPECT_TRUE(bytes.endsWith("[SaveParametersInFilename]\r\nTrue\r\n"));
  // A folder where the file should be: nothing can be written, nothing is lost.
  QDir().mkpath(dir + "/blocked/Limnara.ini");
  EXPECT_FALSE(WriteSettingsFile(dir + "/blocked/Limnara.ini", SettingsLines(Sample())));
}

TEST(SettingsFile, AFullDiskKeepsTheFileOfTheLastWrite) {
  const testing::FullDisk disk;
  if (!disk.Mounted()) GTEST_SKIP() << "no right to mount a small file system here";
  const QString path = disk.Path(QStringLiteral("Limnara.ini"));
  // The defaults go in first and Sample() second, so the bytes tell which of the two writes the
  // file comes from.
  ASSERT_TRUE(WriteSettingsFile(path, SettingsLines(SettingsValues())));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray old = file.readAll();
  // Must be closed here: a QFile that is still open refuses to open again, as it has to after the
  // second write.
  file.close();
  disk.Fill();
  EXPECT_FALSE(WriteSettingsFile(path, SettingsLines(Sample())));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), old);
}

// Runs LoadIniFile and WriteIniFile against the real forms. SetUp starts the program only if there
// is no Form1 yet, so the forms keep their state from test to test, which is why some tests end by
// setting a value back.
class SettingsThroughTheWindow : public ::testing::Test {
 protected:
  void SetUp() override { testing::EnsureProgramStarted(); }
  void Write(const QStringList& lines) { ASSERT_TRUE(WriteSettingsFile(SettingsFilePath(), lines)); }
};

TEST_F(SettingsThroughTheWindow, TheWindowsTakeTheFileAndCloseWritesItAgain) {
  Write(SettingsLines(Sample()));
  int L = 1, T = 2, W = 800, H = 600;
  Form1->LoadIniFile(L, T, W, H);
  EXPECT_EQ(Form1->SkinNumber(), 2);
  EXPECT_EQ(Form1->LanguageName(), "French");
  EXPECT_EQ(Form1->OpenDir(), "/home/ana/Pictures");
  EXPECT_EQ(Form1->FrameStyle(), 4);
  EXPECT_EQ(Form5->ComboBox1->currentIndex(), 4);
  EXPECT_EQ(Form5->UpDown1->Position(), 220);
  EXPECT_EQ(Form5->Edit2->text(), "60");
  EXPECT_EQ(Form4->FrameFillColor, RGB(10, 20, 30));
  EXPECT_EQ(Form4->FrameLineColor, RGB(250, 240, 230));
  EXPECT_EQ(Form5->ColorDialog1Color, RGB(250, 240, 230));
  EXPECT_EQ(Form9->Edit1->text(), "Summer 2024 ");
  EXPECT_EQ(Form9->PositionPreset, 8);
  EXPECT_EQ(Form9->FontSize, 36);
  EXPECT_EQ(Form9->FontDialog1Font.Name, "DejaVu Serif");
  EXPECT_TRUE(Form1->Image2().canvas().Font.Bold);
  EXPECT_EQ(Form4->TextureStrength(), 2);
  EXPECT_FALSE(Form16->ShowPreview);
  EXPECT_TRUE(Form1->SaveParametersInFilename());
  EXPECT_EQ(W, Form1->width());
  // The add-frame box is written, never read back.
  EXPECT_FALSE(Form4->CheckBox1->isChecked());

  Form9->FormActivate();
  Form1->WriteIniFile();
  QFile file(SettingsFilePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList written = SplitSettingsText(file.readAll());
  SettingsValues back;
  ASSERT_EQ(ReadSettingsLines(written, back), 43);
  EXPECT_EQ(back.Language, "French");
  // The expected number is worked out from the checked menu item, so the test holds whichever one
  // is checked: Slate1 gives 2, Carbon1 gives 1, neither gives 3.
  EXPECT_EQ(back.SkinNumber, Form1->Slate1()->isChecked() ? 2 : (Form1->Carbon1()->isChecked() ? 1 : 3));
  EXPECT_EQ(back.FontSize, 36);
  EXPECT_EQ(back.PositionPreset, 8);
  EXPECT_EQ(back.Width, Form1->width());
  Form1->SetSaveParametersInFilename(false);
}

TEST_F(SettingsThroughTheWindow, MaximisedAndOffTheDesktop) {
  QStringList lines = SettingsLines(Sample());
  lines[3] = "0";
  lines[4] = "0";
  // A size of -1 by -1 stands for a maximised window and must reach the caller as it is, not
  // fitted to the desktop.
  lines[5] = "-1";
  lines[6] = "-1";
  Write(lines);
  int L = 5, T = 6, W = 800, H = 600;
  Form1->LoadIniFile(L, T, W, H);
  EXPECT_EQ(W, -1);
  EXPECT_EQ(H, -1);

  const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
  lines = SettingsLines(Sample());
  // With a desktop 1920 wide the file asks for Left 1820 and Width 900, a right edge of 2720. The
  // window is then put at 0 and made as wide as the desktop, while Top 20 and Height 400 stay.
  lines[3] = QString::number(desktop.width() - 100);  // a monitor that is gone
  lines[4] = "20";
  lines[5] = "900";
  lines[6] = "400";
  Write(lines);
  L = T = 0;
  W = 800;
  H = 600;
  Form1->LoadIniFile(L, T, W, H);
  EXPECT_EQ(L, 0);
  EXPECT_EQ(W, desktop.width());
  EXPECT_EQ(T, 20);
  EXPECT_EQ(H, 400);
}

TEST_F(SettingsThroughTheWindow, BadLinesKeepTheWindowsDefaultsAndTheRestApplies) {
  QStringList lines = SettingsLines(Sample());
  lines[20] = "-1";     // frame fill colour
  lines[31] = "large";  // font size
  Write(lines);
  // Taken before the load, because the tests that ran earlier may have left other values in the
  // forms.
  const int sizeBefore = Form9->FontDialog1Font.Size;
  const TColor swatchBefore = Form5->Shape1->BrushColor();
  int L = 1, T = 2, W = 800, H = 600;
  Form1->LoadIniFile(L, T, W, H);
  // The fill colour stays what the frames window shows.
  EXPECT_EQ(Form4->FrameFillColor, swatchBefore);
  EXPECT_EQ(Form5->Shape1->BrushColor(), swatchBefore);
  EXPECT_EQ(Form4->FrameLineColor, RGB(250, 240, 230));
  // -1 means that the file gave no usable size; the dialog font then keeps its own size but still
  // takes the name from the file.
  EXPECT_EQ(Form9->FontSize, -1);
  EXPECT_EQ(Form9->FontDialog1Font.Size, sizeBefore);
  EXPECT_EQ(Form9->FontDialog1Font.Name, "DejaVu Serif");
  EXPECT_EQ(Form4->TextureStrength(), 2);
  EXPECT_TRUE(Form1->SaveParametersInFilename());
  Form1->SetSaveParametersInFilename(false);
}

TEST_F(SettingsThroughTheWindow, WithoutAFileEverySettingIsItsDefault) {
  QFile::remove(SettingsFilePath());
  // Both are set away from -1 first, so that finding -1 afterwards proves the load resets them
  // even with no file.
  Form9->PositionPreset = 3;
  Form4->SetTextureNumber(4);
  int L = 5, T = 6, W = 800, H = 600;
  Form1->LoadIniFile(L, T, W, H);
  EXPECT_EQ(L, 5);
  EXPECT_EQ(W, 800);
  EXPECT_EQ(Form1->LanguageName(), "void");
  EXPECT_EQ(Form1->SkinNumber(), 3);
  EXPECT_EQ(Form1->FrameStyle(), 1);
  EXPECT_EQ(Form9->PositionPreset, -1);
  EXPECT_EQ(Form9->FontSize, -1);
  EXPECT_EQ(Form4->TextureNumber(), -1);
  EXPECT_EQ(Form4->FrameFillColor, clBlack);
  EXPECT_TRUE(Form1->CheckForUpdates());
  EXPECT_TRUE(Form16->ShowPreview);
  EXPECT_TRUE(Form1->Label1()->text().endsWith(" - 300 dpi"));
  // The load left void as the language name, so a real one is set for the tests that follow.
  Form1->SetLanguageName("English");
}

}  // namespace
}  // namespace limnara
