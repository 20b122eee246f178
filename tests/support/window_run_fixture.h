#pragma once
// The whole program started offscreen for tests that run effects through the real windows:
// boxes and dialogs answered, the drawing-parameters window activated once and hidden, no run
// or option left over from an earlier test, the main loop driven until a condition holds, and
// the headless run of the same pictures and sliders to compare with.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QEventLoop>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "app/main_window.h"
#include "app/program_fixture.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/program_windows.h"
#include "drawing/runs/effect_table.h"
#include "effects/tone.h"
#include "platform/dialogs.h"
#include "platform/timer.h"
#include "support/run_fixture.h"
#include "tools/batch_window.h"

namespace limnara::testing {

// Runs the main loop, waiting in between (so that the idle work runs), until done() holds.
inline bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs = 120000) {
  if (done()) return true;
  QEventLoop loop;
  QTimer check;
  check.setInterval(2);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  check.start();
  loop.exec();
  return done();
}

// While it exists, `action` runs once at the first moment a run is busy (the run timer
// stopped, the effect drawing).
class AtFirstPoll {
 public:
  explicit AtFirstPoll(std::function<void()> action) : action_(std::move(action)) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (!Form1->Running || fired_ || (RunTimer() && RunTimer()->Active())) return;
      fired_ = true;
      action_();
    });
    timer_.start();
  }
  bool Fired() const { return fired_; }

 private:
  std::function<void()> action_;
  QTimer timer_;
  bool fired_ = false;
};

class WindowRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureProgramStarted();
    AnswerBoxes();
    NextAnswer() = MsgResult::Ok;
    // The parameters window's first activation (which reads the parameter file) is behind
    // us before any run shows the window.
    static const bool activated = [] {
      Form4->Show();
      LetLoopWait();
      return true;
    }();
    (void)activated;
    Form4->hide();
    Form4->Timer1->SetInterval(0);
    if (Form2) Form2->hide();
    RunLoopUntil([] { return !Form1->Running; });
    LetLoopWait();
    Form1->ShowParamsAgain = false;
    for (QCheckBox* box : {Form4->CheckBox1, Form4->CheckBox2_, Form4->CheckBox3_, Form4->CheckBox4,
                           Form4->CheckBox5_, Form4->CheckBox6_, Form4->CheckBox8_})
      box->setChecked(false);
    Form4->Painting4CustomBrush = false;
    Form1->StopPercentEdit()->setText(QStringLiteral("100"));
    ShownMessages().clear();
  }

  void TearDown() override {
    Form1->StopPercentEdit()->setText(QStringLiteral("100"));
    SetMessageBoxAnswerer({});
    SetInputBoxAnswerer({});
    SetFileDialogAnswerer({});
    AnswerBoxes();
  }

  // Both panes at 100 % with these pictures, and the source's average colour, which the
  // local-contrast step leans on, kept with the source.
  static void InstallPictures(const Bitmap& source, const Bitmap& result) {
    Form1->TrackBar3()->SetPosition(100);
    Form1->Image1() = source;
    Form1->Image2() = result;
    Form1->SetSourceSize(source.Width(), source.Height());
    Form1->ResultWidth = result.Width();
    Form1->ResultHeight = result.Height();
    Form1->FitImagesToPictures();
    ComputeAverageColor(ProgramContext(), source);
  }

  // As a click on the effect's row of the list does it.
  static void ChooseEffect(int effect, const SliderValues& sliders) {
    const int row = EffectToRow(effect);
    Form4->ListBox1->SetItemIndex(row);
    Form4->Edit1->setText(Form4->ListBox1->Items[row]);
    Form4->Edit1Change();
    for (int slot = 0; slot < 5; ++slot) Form4->SlotSlider(slot)->SetPosition(sliders[slot]);
    ASSERT_EQ(Form4->EffectIndex, effect);
  }

  // What the headless run gives for the same pictures and sliders, with the source's average
  // colour the real main window keeps.
  static Bitmap HeadlessRun(int effect, const Bitmap& source, const Bitmap& result, std::uint32_t seed,
                            const SliderValues& sliders) {
    test::EffectRun run;
    PrepareHeadless(run, effect, source, result, sliders);
    run.Draw(effect, seed);
    return run.host.form1.result;
  }
  static void PrepareHeadless(test::EffectRun& run, int effect, const Bitmap& source, const Bitmap& result,
                              const SliderValues& sliders) {
    run.SetStartPictures(source, result);
    run.Prepare(effect, sliders);
    run.host.form1.AverageRed = Form1->AverageRed;
    run.host.form1.AverageGreen = Form1->AverageGreen;
    run.host.form1.AverageBlue = Form1->AverageBlue;
  }
};

}  // namespace limnara::testing
