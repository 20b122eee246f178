// Two times of the windows on a 12-megapixel source, per effect. From a slider change to the
// preview shown: the change arms the preview timer (500 ms), the next idle clears the change's
// cancel request, the tick computes the preview. From the cancel command, handled inside a
// full run, to the run stored in the history. Measurements, not checks: disabled, run by hand
// in a release build with
//   test_drawing --gtest_also_run_disabled_tests --gtest_filter='*WindowTiming*'
// (LIMNARA_TIMED_EFFECTS="4,7" limits the effects).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/program_fixture.h"
#include "app/startup.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/runs/effect_runs.h"
#include "drawing/runs/effect_table.h"
#include "effects/geometry.h"
#include "imageio/picture_files.h"
#include "platform/dialogs.h"
#include "support/run_fixture.h"
#include "tools/batch_window.h"

namespace limnara {
namespace {

void WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  QEventLoop loop;
  QTimer check;
  check.setInterval(1);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  check.start();
  loop.exec();
}

}  // namespace

Bitmap InstallTwelveMegapixels() {
  testing::EnsureProgramStarted();
  const Bitmap big = test::TwelveMegapixels();
  Form1->TrackBar3->SetPosition(100);
  Form1->Image1_.Picture = big;
  Form1->Image2_.Picture = big;
  Form1->Image1_.FitToPicture();
  Form1->Image2_.FitToPicture();
  Form1->SourceWidth = Form1->ResultWidth = big.Width();
  Form1->SourceHeight = Form1->ResultHeight = big.Height();
  Form1->CenterImages();
  return big;
}

TEST(WindowTiming, DISABLED_SliderChangeToPreviewShownAtTwelveMegapixels) {
  const Bitmap big = InstallTwelveMegapixels();
  Form4->Show();

  QElapsedTimer clock;
  clock.start();
  qint64 tickStart = -1, tickEnd = -1;
  Form4->Timer1->OnTimer = [&] {
    tickStart = clock.nsecsElapsed();
    Form4->Timer1Timer();
    tickEnd = clock.nsecsElapsed();
  };
  std::printf("source %d x %d\n", big.Width(), big.Height());
  std::printf(
      "| # | effect | zoom 100 %%: change to shown ms | of which computing ms | zoom 25 %%: change to shown "
      "ms | of which computing ms |\n");
  for (const int effect : test::EffectsFromEnvironment("LIMNARA_TIMED_EFFECTS")) {
    if (!EffectAvailable(effect)) continue;
    Form4->ListBox1->SetItemIndex(EffectToRow(effect));
    Form4->Edit1Change();
    double shown[2] = {0, 0}, computing[2] = {0, 0};
    for (int pass = 0; pass < 2; ++pass) {
      const int zoom = pass == 0 ? 100 : 25;
      Form4->PreviewZoom = zoom;
      Form4->PreviewCropX = big.Width() / 2 - 10000 / zoom;
      Form4->PreviewCropY = big.Height() / 2 - 10000 / zoom;
      // The preview the choice armed runs first, out of the measurement.
      WaitUntil([] { return Form4->Timer1->Interval() == 0 && Form4->PreviewEffect == 0 && !Form1->Running; },
                120000);
      TTrackBar* slider = Form4->TrackBar1;
      const int to = slider->Position() < slider->Max() ? slider->Position() + 1 : slider->Position() - 1;
      tickEnd = -1;
      const qint64 change = clock.nsecsElapsed();
      slider->SetPosition(to);
      // A tick that finds the change's cancel request still set is dropped; the one that
      // computes is the one that ends with the timer stopped and nothing pending.
      WaitUntil([&] { return tickEnd > change && Form4->Timer1->Interval() == 0 && !Form2->CancelRequested; },
                120000);
      shown[pass] = (tickEnd - change) / 1e6;
      computing[pass] = (tickEnd - tickStart) / 1e6;
    }
    std::printf("| %d | %s | %.0f | %.0f | %.0f | %.0f |\n", effect, std::string(EffectName(effect)).c_str(),
                shown[0], computing[0], shown[1], computing[1]);
    std::fflush(stdout);
  }
  Form4->Timer1->OnTimer = [] { Form4->Timer1Timer(); };
  Form4->hide();
}

TEST(WindowTiming, DISABLED_CancelToRunStoredAtTwelveMegapixels) {
  const Bitmap big = InstallTwelveMegapixels();
  testing::AnswerBoxes();
  testing::NextAnswer() = MsgResult::Ok;
  QElapsedTimer clock;
  clock.start();
  std::printf("source %d x %d\n", big.Width(), big.Height());
  std::printf("| # | effect | cancel handled after run start ms | cancel handled to run stored ms |\n");
  for (const int effect : test::EffectsFromEnvironment("LIMNARA_TIMED_EFFECTS")) {
    if (!EffectAvailable(effect)) continue;
    Form4->Show();
    Form4->ListBox1->SetItemIndex(EffectToRow(effect));
    Form4->Edit1->setText(Form4->ListBox1->Items[EffectToRow(effect)]);
    Form4->Edit1Change();
    WaitUntil([] { return Form4->Timer1->Interval() == 0 && Form4->PreviewEffect == 0; }, 120000);
    Form1->Image2_.Picture = big;
    const int steps = Form1->HistoryCount;
    qint64 started = -1, handled = -1;
    // Inside the run, at the first message processing a second after it began: the user's click.
    QTimer click;
    click.setInterval(0);
    QObject::connect(&click, &QTimer::timeout, [&] {
      if (!Form1->Running || handled >= 0) return;
      if (started < 0) started = clock.nsecsElapsed();
      if (clock.nsecsElapsed() - started < 1000000000) return;
      handled = clock.nsecsElapsed();
      Form1->Canceloperation1Click();
    });
    click.start();
    Form4->SpeedButton1Click();
    WaitUntil([steps] { return Form1->HistoryCount > steps && !Form1->Running; }, 600000);
    const qint64 stored = clock.nsecsElapsed();
    click.stop();
    if (handled < 0)
      std::printf("| %d | %s | ended before a second | |\n", effect, std::string(EffectName(effect)).c_str());
    else
      std::printf("| %d | %s | %.0f | %.0f |\n", effect, std::string(EffectName(effect)).c_str(),
                  (handled - started) / 1e6, (stored - handled) / 1e6);
    std::fflush(stdout);
  }
  Form4->hide();
}

}  // namespace limnara
