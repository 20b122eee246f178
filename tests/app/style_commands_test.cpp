// The three style commands: the look, the style pictures, the settings line and the windows
// kept on top.
#include <gtest/gtest.h>

#include <QFile>

#include "drawing/drawing_parameters_window.h"
#include "platform/window_helpers.h"
#include "program_fixture.h"
#include "tools/script_window.h"

namespace limnara {
namespace {

TEST(StyleCommands, EachStyleShowsItsPicturesWritesItsNumberAndKeepsWindowsOnTop) {
  testing::EnsureProgramStarted();
  struct Case {
    void (TForm1::*command)();
    int number;
    TClickLabel* TForm4::*shownPicture;
  };
  const Case cases[] = {{&TForm1::Slate1Click, 2, &TForm4::Image3},
                        {&TForm1::Obsidian1Click, 3, &TForm4::Image9},
                        {&TForm1::Carbon1Click, 1, &TForm4::Image5}};
  for (const Case& c : cases) {
    if (Form14) SetStayOnTop(Form14, false);
    Form4->show();
    (Form1->*c.command)();
    EXPECT_FALSE(Form4->isVisible()) << c.number;  // hidden even when it was open
    EXPECT_EQ(Form1->SkinNumber, c.number);
    for (TClickLabel* picture : {Form4->Image3, Form4->Image5, Form4->Image9})
      EXPECT_EQ(picture->isVisibleTo(Form4), picture == Form4->*c.shownPicture) << c.number;
    for (QWidget* window : TForm1::StyleTopWindows(c.number)) EXPECT_TRUE(StaysOnTop(window)) << c.number;
    // Only the charcoal look puts the script window on top.
    if (Form14) {
      EXPECT_EQ(StaysOnTop(Form14), c.number == 1) << c.number;
    }

    Form1->WriteIniFile();
    QFile file(SettingsFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = SplitSettingsText(file.readAll());
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[1], QString::number(c.number));
  }
}

}  // namespace
}  // namespace limnara
