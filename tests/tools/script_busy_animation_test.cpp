// While a script runs, the busy animation plays over the result picture; the closing of the
// run takes it away.
#include <gtest/gtest.h>

#include <QTableWidget>
#include <QTimer>

#include "app/busy_animation.h"
#include "tools/script_window.h"
#include "tools/tools_fixture.h"

namespace limnara {
namespace {

class ScriptBusyAnimation : public testing::ToolsWindowTest {};

TEST_F(ScriptBusyAnimation, PlaysCentredOnTheResultWhileTheStepsRunAndIsGoneAfter) {
  ASSERT_NE(Form14, nullptr);
  const Bitmap source = testing::PhotoCrop(0, 0, 100, 80);
  InstallPictures(source, source);
  // The grid is shared with other tests, so old steps are cleared and just the one below is run.
  for (int r = 1; r < Form14->StringGrid1->rowCount(); ++r)
    for (int c = 0; c < kScriptColumns; ++c) Form14->SetCell(c, r, QString());
  Form14->SetCell(0, 1, QStringLiteral("step"));
  Form14->SetCell(6, 1, QString::number(EffectNumber(TEffectKind::VivifyPhoto)));

  bool seen = false, playing = false, centred = false;
  QTimer sample;
  // An interval of 0 fires on each pass of the event loop, so the samples are taken from inside
  // the run.
  sample.setInterval(0);
  QObject::connect(&sample, &QTimer::timeout, [&] {
    // Only the first sight of the animation is judged; later samples return early and cannot
    // overwrite the result.
    if (seen || !Form1->Image6()->isVisible()) return;
    seen = true;
    playing = Form1->Image6()->Playing();
    const QRect result = Form1->ResultImage().Bounds();
    // Half the picture less half the animation, both cut to whole pixels, so the comparison can be
    // exact.
    centred = Form1->Image6()->pos() == QPoint(result.left() + result.width() / 2 - Form1->Image6()->width() / 2,
                                             result.top() + result.height() / 2 - Form1->Image6()->height() / 2);
  });
  sample.start();
  Form14->Timer2Timer();
  ASSERT_TRUE(testing::RunLoopUntil([] { return !Form1->Running; }));
  sample.stop();

  // Without this, a run in which the animation was missed would be hard to tell from one where it
  // was misplaced.
  EXPECT_TRUE(seen);
  EXPECT_TRUE(playing);
  EXPECT_TRUE(centred);
  EXPECT_FALSE(Form1->Image6()->isVisible());
  EXPECT_FALSE(Form1->Image6()->Playing());
  EXPECT_FALSE(Form1->Image7()->isVisible()) << "the script shows no cover";
}

}  // namespace
}  // namespace limnara
