// The three style commands: the look, the style pictures, the settings line and the windows
// kept on top.
#include <gtest/gtest.h>

#include <QFile>

#include <QAction>
#include <array>

#include "drawing/drawing_parameters_window.h"
#include "platform/window_helpers.h"
#include "program_fixture.h"
#include "tools/batch_window.h"
#include "tools/script_window.h"

namespace limnara {
namespace {

TEST(StyleCommands, EachStyleShowsItsPicturesWritesItsNumberAndKeepsWindowsOnTop) {
  testing::EnsureProgramStarted();
  struct Case {
    QAction* (TForm1::*action)() const;  // the visible menu's entry
    int number;
    TClickLabel* TForm4::*shownPicture;
    std::array<int, 2> reflections;
  };
  const Case cases[] = {{&TForm1::Slate2, 2, &TForm4::Image3, {3, 4}},
                        {&TForm1::Obsidian2, 3, &TForm4::Image9, {5, 6}},
                        {&TForm1::Carbon2, 1, &TForm4::Image5, {1, 2}}};
  for (const Case& c : cases) {
    if (Form14) SetStayOnTop(Form14, false);
    Form4->show();
    Form1->ScrollBox1()->setAcceptDrops(false);
    Form2->ListBox1->setAcceptDrops(false);
    (Form1->*c.action)()->trigger();
    EXPECT_FALSE(Form4->isVisible()) << c.number;  // hidden even when it was open
    EXPECT_EQ(Form1->SkinNumber(), c.number);
    for (TClickLabel* picture : {Form4->Image3, Form4->Image5, Form4->Image9})
      EXPECT_EQ(picture->isVisibleTo(Form4), picture == Form4->*c.shownPicture) << c.number;
    for (int i = 1; i <= 6; ++i) {
      const bool shown = i == c.reflections[0] || i == c.reflections[1];
      EXPECT_EQ(Form1->Reflection()[i]->isVisibleTo(Form1), shown) << c.number << " reflection " << i;
      // A real picture, not an empty label.
      if (shown) {
        EXPECT_FALSE(Form1->Reflection()[i]->pixmap().isNull()) << i;
      }
    }
    // One mark in each group: the classic items and the Appearance actions.
    const QAction* items[3] = {Form1->Carbon1(), Form1->Slate1(), Form1->Obsidian1()};
    const QAction* actions[3] = {Form1->Carbon2(), Form1->Slate2(), Form1->Obsidian2()};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(items[i]->isChecked(), i + 1 == c.number) << c.number;
      EXPECT_EQ(actions[i]->isChecked(), i + 1 == c.number) << c.number;
    }
    EXPECT_TRUE(Form1->ScrollBox1()->acceptDrops()) << c.number;
    EXPECT_TRUE(Form2->ListBox1->acceptDrops()) << c.number;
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

TEST(StyleCommands, TheRightReflectionsSitAtTheZoomIconsAndTheLeftOnesAtTheToolbarsStart) {
  testing::EnsureProgramStarted();
  Form1->FormResize();
  const int icon15 = Form1->icon()[15]->x();
  EXPECT_EQ(Form1->Reflection()[2]->x(), icon15 - 2);
  EXPECT_EQ(Form1->Reflection()[4]->x(), icon15);
  EXPECT_EQ(Form1->Reflection()[6]->x(), icon15 + 1);
  for (int i : {1, 3, 5}) EXPECT_EQ(Form1->Reflection()[i]->pos(), QPoint(0, 0));
  // They take no clicks from the icons' highlight.
  for (int i = 1; i <= 6; ++i) EXPECT_TRUE(Form1->Reflection()[i]->testAttribute(Qt::WA_TransparentForMouseEvents));
}

}  // namespace
}  // namespace limnara
