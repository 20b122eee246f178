// The batch window on the desktop: while the effect for a conversion is chosen, the
// drawing-parameters window is modal above the batch and main windows, which take no click.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
    QElapsedTimer lastTry;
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
        counters->lastTry.start();
      })
      // Given again each second: a click beneath can bring the batch window up for a moment, and
      // the click on the choice land on it.
      .WaitFor(QStringLiteral("the click on the choice"), [counters] {
        if (counters->choice->clicks > 0) return true;
        if (counters->lastTry.elapsed() > 1000) {
          ClickCentre(Form4->Label1);
          counters->lastTry.start();
        }
        return false;
      })
      .Settle(200)
      .Then([counters] {
        EXPECT_EQ(counters->batch->clicks, 0) << "the batch window took a click";
        EXPECT_EQ(counters->main->clicks, 0) << "the main window took a click";
        EXPECT_TRUE(AboveTheOthers(Form4)) << "clicked beneath, the choice went under: " << DescribeDesktop();
        EXPECT_TRUE(HasFocus(Form4));
        counters->choice.reset();
        counters->batch.reset();
        counters->main.reset();
      })
      .Then([] { ClickCentre(Form4->SpeedButton1); })
      .WaitFor(QStringLiteral("the conversion"), [] { return ShownBox() != nullptr; }, 60000);
  ExpectBoxOnTop(script, QStringLiteral("the report"), QStringLiteral("1 file(s) written"));
  script.WaitFor(QStringLiteral("the batch window closed"), [] { return !Form2->isVisible(); });
  ExpectMainTakesInput(script, counter_);
  EXPECT_TRUE(script.Run());
  EXPECT_TRUE(QFile::exists(out + QStringLiteral("/harbour_Limnara.png")));
}

}  // namespace
}  // namespace limnara::desktop
