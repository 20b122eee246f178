// The batch window on the desktop: while the effect for a conversion is chosen, the
// drawing-parameters window is modal above the batch and main windows, which take no click.
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

#include "desktop/program_windows.h"
#include "desktop/test_files.h"
#include "drawing/drawing_parameters_window.h"
#include "tools/batch_window.h"

namespace limnara::desktop {
namespace {

using BatchWindow = DesktopTest;

TEST_F(BatchWindow, EffectChoiceIsModalAboveTheBatchWindow) {
  const QString out = Scratch(QStringLiteral("batch-out"));
  QDir(out).removeRecursively();
  QDir().mkpath(out);
  struct Counters {
    std::unique_ptr<InputCounter> choice, batch, main;
  };
  auto counters = std::make_shared<Counters>();
  Script script;
  StartBatch(script, SmallPicture(), out);
  script.WaitFor(QStringLiteral("the effect's choice with the focus"), [] { return Form4->isVisible() && HasFocus(Form4); })
      .Then([] {
        EXPECT_EQ(QApplication::activeModalWidget(), Form4);
        EXPECT_TRUE(AboveTheOthers(Form4)) << DescribeDesktop();
      })
      .Then([counters] {
        counters->choice = std::make_unique<InputCounter>(Form4);
        counters->batch = std::make_unique<InputCounter>(Form2);
        counters->main = std::make_unique<InputCounter>(Form1);
        // Process again, and the main window's status line; then a click on the choice itself,
        // which comes after them.
        ClickCentre(Form2->Button5);
        Click(Form1->mapToGlobal(QPoint(Form1->width() / 2, Form1->height() - 4)));
        ClickCentre(Form4->Label1);
      })
      .WaitFor(QStringLiteral("the click on the choice"), [counters] { return counters->choice->clicks > 0; })
      .Settle(200)
      .Then([counters] {
        EXPECT_EQ(counters->batch->clicks, 0) << "the batch window took a click";
        EXPECT_EQ(counters->main->clicks, 0) << "the main window took a click";
        EXPECT_TRUE(AboveTheOthers(Form4)) << "clicked beneath, the choice went under: " << DescribeDesktop();
        EXPECT_TRUE(HasFocus(Form4));
        *counters = Counters();
      })
      .Then([] { ClickCentre(Form4->SpeedButton1); })
      .WaitFor(QStringLiteral("the report"), [] { return ShownBox() != nullptr; }, 60000)
      .Then([] {
        EXPECT_TRUE(ShownBox()->text().startsWith(QStringLiteral("1 file(s) written"))) << ShownBox()->text().toStdString();
        ClickCentre(ShownBox()->button(QMessageBox::Ok));
      })
      .WaitFor(QStringLiteral("the batch window closed"), [] { return !Form2->isVisible() && !ShownBox(); });
  ExpectMainTakesInput(script, counter_);
  EXPECT_TRUE(script.Run());
  EXPECT_TRUE(QFile::exists(out + QStringLiteral("/harbour_Limnara.png")));
}

}  // namespace
}  // namespace limnara::desktop
