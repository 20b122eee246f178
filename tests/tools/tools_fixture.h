#pragma once
// The program started offscreen for the script and batch windows, with boxes, dialogs and
// input boxes answered, a small photograph in both panes, and the main loop driven until a
// condition holds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QProgressBar>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <string>

#include "app/main_window.h"
#include "app/program_fixture.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/runs/effect_runs.h"
#include "drawing/runs/effect_table.h"
#include "effects/effect_runtime.h"
#include "effects/headless_host.h"
#include "effects/tone.h"
#include "gfx/random.h"
#include "imageio/picture_files.h"
#include "platform/dialogs.h"
#include "platform/timer.h"
#include "tools/batch_window.h"

namespace limnara::testing {

inline Bitmap PhotoCrop(int x, int y, int w, int h) {
  static const Bitmap photo = ReadPicture24(std::string(LIMNARA_PHOTOS_DIR) + "/coffee.png");
  Bitmap crop(w, h);
  crop.canvas().BitBlt(0, 0, w, h, photo, x, y);
  return crop;
}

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

// While it exists, `action` runs once at the first moment a run is busy.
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

class ToolsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureProgramStarted();
    AnswerBoxes();
    NextAnswer() = MsgResult::Ok;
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
    Form1->StopPercentEdit->setText(QStringLiteral("100"));
    ShownMessages().clear();
  }

  void TearDown() override {
    SetInputBoxAnswerer({});
    SetFileDialogAnswerer({});
    AnswerBoxes();
  }

  static void InstallPictures(const Bitmap& source, const Bitmap& result) {
    Form1->TrackBar3->SetPosition(100);
    Form1->Image1() = source;
    Form1->Image2() = result;
    Form1->SourceWidth = source.Width();
    Form1->SourceHeight = source.Height();
    Form1->ResultWidth = result.Width();
    Form1->ResultHeight = result.Height();
    Form1->FitImagesToPictures();
    ComputeAverageColor(ProgramContext(), source);
  }

  static void ChooseEffect(int effect, const SliderValues& sliders) {
    const int row = EffectToRow(effect);
    Form4->ListBox1->SetItemIndex(row);
    Form4->Edit1->setText(Form4->ListBox1->Items[row]);
    Form4->Edit1Change();
    for (int slot = 0; slot < 5; ++slot) Form4->SlotSlider(slot)->SetPosition(sliders[slot]);
    ASSERT_EQ(Form4->EffectIndex, effect);
  }

  // What a headless run of the effect gives on the source (the result starting as its copy).
  static Bitmap HeadlessRun(int effect, const Bitmap& source, const Bitmap& result, const SliderValues& sliders) {
    HeadlessHost host;
    host.form1.source = source;
    host.form1.result = result;
    ComputeAverageColor(host.Context(), source);
    host.form4.EffectIndex = effect;
    host.form4.SetSlots(sliders);
    RandSeed = 1;
    RunEffectWrapper(host.Context(), effect);
    return host.form1.result;
  }
};

}  // namespace limnara::testing
