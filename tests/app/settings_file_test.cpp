#include <gtest/gtest.h>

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

namespace limnara {
namespace {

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
  EXPECT_EQ(SettingsLines(back), lines.mid(0, 24) + QStringList{"Unchecked"} + lines.mid(25));
  // A line break inside a value stays inside its line.
  SettingsValues odd = Sample();
  odd.OpenDir = "/home/ana/two\nlines";
  odd.TextLine = "a\r\nb";
  EXPECT_EQ(SettingsLines(odd).size(), kSettingsLines);
  EXPECT_EQ(ReadSettingsLines(SplitSettingsText(SettingsLines(odd).join("\r\n").toUtf8()), back), 43);
  EXPECT_EQ(back.OpenDir, "/home/ana/two lines");
}

TEST(SettingsFile, ADamagedFileStopsWhereItBreaks) {
  const QStringList good = SettingsLines(Sample());
  struct Case {
    const char* what;
    int line;               // 1-based line to replace (0: none)
    const char* text;       // its new text
    int keep;               // lines kept before the cut (-1: all)
    int expectedRead;
  };
  const Case cases[] = {
      {"complete", 0, "", -1, 43},
      {"language header misspelt", 8, "[Langage]", -1, 7},
      {"style 4 is no style but reading goes on", 2, "4", -1, 43},
      {"a word for a number", 15, "seven", -1, 14},
      {"a number too large for 32 bits", 4, "99999999999", -1, 3},
      {"a colour with a blank", 21, " 255", -1, 20},
      {"ends after the frames", 0, "", 20, 20},
      {"empty file", 0, "", 0, 0},
  };
  for (const Case& c : cases) {
    QStringList lines = c.keep < 0 ? good : good.mid(0, c.keep);
    if (c.line > 0) lines[c.line - 1] = QString::fromUtf8(c.text);
    SettingsValues v;
    EXPECT_EQ(ReadSettingsLines(lines, v), c.expectedRead) << c.what;
  }
  // What was read before the break stays, the rest keeps its default.
  QStringList lines = good;
  lines[7] = "[Langage]";
  SettingsValues v;
  ReadSettingsLines(lines, v);
  EXPECT_EQ(v.SkinNumber, 2);
  EXPECT_EQ(v.Width, 1100);
  EXPECT_EQ(v.Language, "void");
  EXPECT_EQ(v.TextureNumber, -1);
  EXPECT_TRUE(v.CheckForUpdates);
  lines = good;
  lines[1] = "4";
  SettingsValues obsidian;
  ReadSettingsLines(lines, obsidian);
  EXPECT_EQ(obsidian.SkinNumber, 3);
}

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
  EXPECT_EQ(SplitSettingsText("a\r\nb\nc\r\n"), (QStringList{"a", "b", "c"}));
  SettingsValues v;
  EXPECT_EQ(ReadSettingsLines(SplitSettingsText("[General]\nwidth=3\n"), v), 0);
  EXPECT_EQ(ReadSettingsLines(SplitSettingsText(QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 12)), v), 0);
  const QByteArray lf = SettingsLines(Sample()).join('\n').toUtf8();
  EXPECT_EQ(ReadSettingsLines(SplitSettingsText(lf), v), 43);
  int n = 0;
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

class SettingsThroughTheWindow : public ::testing::Test {
 protected:
  void SetUp() override { testing::EnsureProgramStarted(); }
  void Write(const QStringList& lines) { ASSERT_TRUE(WriteSettingsFile(SettingsFilePath(), lines)); }
};

TEST_F(SettingsThroughTheWindow, TheWindowsTakeTheFileAndCloseWritesItAgain) {
  Write(SettingsLines(Sample()));
  int L = 1, T = 2, W = 800, H = 600;
  Form1->LoadIniFile(L, T, W, H);
  EXPECT_EQ(Form1->SkinNumber, 2);
  EXPECT_EQ(Form1->Language, "French");
  EXPECT_EQ(Form1->OpenDir, "/home/ana/Pictures");
  EXPECT_EQ(Form1->FrameStyle, 4);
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
  EXPECT_EQ(Form4->TextureStrength, 2);
  EXPECT_FALSE(Form16->ShowPreview);
  EXPECT_TRUE(Form1->SaveParametersInFilename);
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
  EXPECT_EQ(back.SkinNumber, Form1->Slate1->isChecked() ? 2 : (Form1->Carbon1->isChecked() ? 1 : 3));
  EXPECT_EQ(back.FontSize, 36);
  EXPECT_EQ(back.PositionPreset, 8);
  EXPECT_EQ(back.Width, Form1->width());
  Form1->SaveParametersInFilename = false;
}

TEST_F(SettingsThroughTheWindow, MaximisedAndOffTheDesktop) {
  QStringList lines = SettingsLines(Sample());
  lines[3] = "0";
  lines[4] = "0";
  lines[5] = "-1";
  lines[6] = "-1";
  Write(lines);
  int L = 5, T = 6, W = 800, H = 600;
  Form1->LoadIniFile(L, T, W, H);
  EXPECT_EQ(W, -1);
  EXPECT_EQ(H, -1);

  const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
  lines = SettingsLines(Sample());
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

TEST_F(SettingsThroughTheWindow, WithoutAFileEverySettingIsItsDefault) {
  QFile::remove(SettingsFilePath());
  Form9->PositionPreset = 3;
  Form4->TextureNumber = 4;
  int L = 5, T = 6, W = 800, H = 600;
  Form1->LoadIniFile(L, T, W, H);
  EXPECT_EQ(L, 5);
  EXPECT_EQ(W, 800);
  EXPECT_EQ(Form1->Language, "void");
  EXPECT_EQ(Form1->SkinNumber, 3);
  EXPECT_EQ(Form1->FrameStyle, 1);
  EXPECT_EQ(Form9->PositionPreset, -1);
  EXPECT_EQ(Form9->FontSize, -1);
  EXPECT_EQ(Form4->TextureNumber, -1);
  EXPECT_EQ(Form4->FrameFillColor, clBlack);
  EXPECT_TRUE(Form1->CheckForUpdates);
  EXPECT_TRUE(Form16->ShowPreview);
  EXPECT_TRUE(Form1->Label1->text().endsWith(" - 300 dpi"));
  Form1->Language = "English";
}

}  // namespace
}  // namespace limnara
