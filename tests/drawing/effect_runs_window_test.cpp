// "Draw!" and the live preview through the real windows: a run ends with one history step,
// the source untouched and the result the headless run gives; the cancel command, Esc and the
// stop marker stop a run (or let it go on) as the user answers; the preview computes what the
// headless preview computes and refuses while something else has the pictures.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <new>

#include "app/main_window.h"
#include "app/main_window_widgets.h"
#include "app/program_fixture.h"
#include "app/startup.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/runs/effect_runs.h"
#include "drawing/runs/effect_table.h"
#include "effects/effect_runtime.h"
#include "effects/headless_host.h"
#include "effects/tone.h"
#include "gfx/random.h"
#include "imageio/picture_files.h"
#include "platform/dialogs.h"
#include "support/run_fixture.h"
#include "support/window_run_fixture.h"
#include "support/test_pictures.h"
#include "tools/batch_window.h"

namespace limnara {
namespace {

using testing::AnswerBoxes;
using testing::AtFirstPoll;
using testing::RunLoopUntil;
using testing::EnsureProgramStarted;
using testing::NextAnswer;
using testing::ShownMessages;
using test::PhotoCrop;

// Drives the program's real windows in-process through the global forms Form1, Form2 and Form4. A
// test installs pictures, chooses an effect and its sliders, seeds RandSeed, then starts a run or
// a preview by a click or a direct timer call, and pumps the event loop where it has to wait.
// Message boxes and file dialogs are answered by installed functions, and AtFirstPoll objects act
// from inside a running effect. Pixel results are compared with a headless computation given the
// same pictures, sliders and seed. The forms and answer functions outlive a single test, so what a
// test changes must be put back.
const QString kStopQuestion = QStringLiteral("Do you really wish to stop the process?");

// The defaults, but Painting 4 with few rounds and few candidates a round: at its defaults it
// weighs some 40,000 strokes whatever the picture's size, which takes long in a checked build.
SliderValues TestSliders(int effect) {
  // The window run and the headless run must both take their sliders from here; a difference in
  // one value would make the pixel comparison fail.
  if (effect == 7) return {20, 80, 5, 10, 5};
  return ParamDefaults(effect);
}

// Keeps the request after the dialog has been answered, so a test can look at the proposed file
// name once the run is over.
FileDialogRequest& LastFileDialog() {
  static FileDialogRequest request;
  return request;
}

// The file dialogs answer with this name and type.
void AnswerFileDialogs(const QString& fileName, int filterIndex) {
  // The name and type are captured by value because the function is called long after this helper
  // has returned. It stays installed until a test passes an empty answerer.
  SetFileDialogAnswerer([fileName, filterIndex](const FileDialogRequest& r) {
    LastFileDialog() = r;
    return FileDialogAnswer{true, fileName, filterIndex};
  });
}

// The steps shared by the run and preview tests. A fatal failure inside a static helper here
// returns only from that helper, so the calling test goes on with its own checks.
class EffectRunsWindowTest : public testing::WindowRunTest {
 protected:
  // "Draw!", then the main loop until the run has ended and been stored.
  static void DrawAndWait() {
    // The count is read before the click, since the wait is for growth beyond it. Both conditions
    // are needed: a stored step alone could be seen while the run is still closing down. A run
    // that stores nothing never satisfies this wait.
    const int steps = Form1->HistoryCount();
    Form4->SpeedButton1Click();
    ASSERT_TRUE(RunLoopUntil([steps] { return Form1->HistoryCount() > steps && !Form1->Running; }))
        << "the run did not end";
  }

  // What the headless run gives for the same pictures and sliders.
  using WindowRunTest::HeadlessRun;
  // The using-declaration above keeps the base class's five-argument version callable; without it
  // this overload would hide it by name.
  static Bitmap HeadlessRun(int effect, const Bitmap& source, const Bitmap& result, std::uint32_t seed) {
    return HeadlessRun(effect, source, result, seed, TestSliders(effect));
  }

  // Everything a run switches must be back, however the run ended: finished, stopped or failed.
  // Callers use it after the loop has waited for that end.
  static void ExpectIdleDisplay() {
    EXPECT_FALSE(Form1->Running);
    EXPECT_FALSE(Form1->QuietRun);
    EXPECT_FALSE(Form1->ProgressBar1()->isVisible());
    EXPECT_TRUE(Form1->ActionMainMenuBar2()->isHidden());
    EXPECT_FALSE(Form1->ActionMainMenuBar1()->isHidden());
    // An interval of 0 means the run timer is disarmed; any other value here would start a further
    // run.
    EXPECT_EQ(Form1->Timer1()->Interval(), 0);
    EXPECT_TRUE(Form1->Saveinprogress1()->shortcut().isEmpty())
        << "Ctrl+S stays with the save command outside runs";
  }

  // Installed as source and, in nearly every run test, as result too. Comparing the source pane
  // with it afterwards shows whether a run wrote to its input.
  const Bitmap crop_ = PhotoCrop(250, 160, 120, 90);
};

// The parameter is the effect's number, which also selects its sliders through TestSliders.
class EveryEffectTest : public EffectRunsWindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryEffectTest, RunStoresOneStepAndMatchesTheHeadlessRun) {
  const int effect = GetParam();
  if (!EffectAvailable(effect)) GTEST_SKIP() << "not available";
  InstallPictures(crop_, crop_);
  // A zoom other than 100 makes the check after the run meaningful: the run has to bring back 50,
  // not merely leave a default.
  Form1->TrackBar3()->SetPosition(50);
  ChooseEffect(effect, TestSliders(effect));
  const QString name = Form4->Edit1->text();
  const int steps = Form1->HistoryCount();
  const int resultTop = Form1->ResultTop();
  // Seeded last, directly before the run. A random number drawn between this line and the effect
  // would shift the sequence, and the result would no longer match the headless run seeded with
  // 4711.
  RandSeed = 4711;
  DrawAndWait();

  EXPECT_EQ(Form1->HistoryCount(), steps + 1);
  EXPECT_EQ(Form1->ResultTop(), resultTop + 1);
  // The newest step sits at index HistoryCount() itself, not one below it: with 3 steps this reads
  // entry 3.
  EXPECT_EQ(Form1->HistoryKinds()[Form1->HistoryCount()], 2);
  EXPECT_TRUE(Form1->SourceImage().Picture.SamePixels(crop_)) << "the run changed the source";
  EXPECT_EQ(Form1->ResultLabelHistory().last().trimmed(), name.trimmed());
  EXPECT_EQ(Form1->Label4()->text(), Form1->ResultLabelHistory().last() + QStringLiteral("   "));
  EXPECT_EQ(Form1->TrackBar3()->Position(), 50) << "the zoom goes back to what it was";
  ExpectIdleDisplay();

  // The expected size comes from the headless result and not from crop_, because an effect may
  // give a picture of another size. The sizes are checked before the pixels so that a failure says
  // which of the two differs.
  const Bitmap expected = HeadlessRun(effect, crop_, crop_, 4711);
  EXPECT_EQ(Form1->ResultImage().Picture.Width(), expected.Width());
  EXPECT_EQ(Form1->ResultImage().Picture.Height(), expected.Height());
  EXPECT_TRUE(Form1->ResultImage().Picture.SamePixels(expected))
      << "the window's run differs from the headless run";
  EXPECT_EQ(Form1->ResultWidth, expected.Width());
  EXPECT_EQ(Form1->ResultHeight, expected.Height());
  // Form1 lives on into the next test, which would otherwise begin at a zoom of 50.
  Form1->TrackBar3()->SetPosition(100);
}

TEST_P(EveryEffectTest, CancelAtTheFirstPollEndsTheRunAsCancelled) {
  const int effect = GetParam();
  if (!EffectAvailable(effect)) GTEST_SKIP() << "not available";
  InstallPictures(crop_, crop_);
  ChooseEffect(effect, TestSliders(effect));
  const int steps = Form1->HistoryCount();
  // The object must live until the run is over, as its function is called from within the run at
  // the first moment the effect looks for a cancel.
  AtFirstPoll cancel([] { Form1->Canceloperation1Click(); });
  DrawAndWait();

  EXPECT_EQ(Form1->HistoryCount(), steps + 1) << "a cancelled run keeps what it drew";
  EXPECT_TRUE(Form1->SourceImage().Picture.SamePixels(crop_));
  ExpectIdleDisplay();
  // An effect may finish without ever polling. Then nothing was cancelled and no question was
  // asked, so the checks below hold only when the function was really called.
  if (cancel.Fired()) {
    EXPECT_EQ(ShownMessages().count(kStopQuestion), 1);
    EXPECT_EQ(Form1->ResultWidth, crop_.Width());
    EXPECT_EQ(Form1->ResultHeight, crop_.Height());
    EXPECT_TRUE(Form4->isVisible()) << "the cancel command brings the parameters back";
  }
}

// Range leaves out its end, so the tests cover effects 0 to kEffectCount - 1.
INSTANTIATE_TEST_SUITE_P(Effects, EveryEffectTest, ::testing::Range(0, kEffectCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Effect" + std::to_string(info.param);
                         });

// Pen & Ink sketch 1 reports progress in three passes, often enough to reach any marker.
constexpr int kMarkerEffect = 3;

TEST_F(EffectRunsWindowTest, StopMarkerDeclinedLetsTheRunFinishAndPutsTheMarkerBack) {
  InstallPictures(crop_, crop_);
  ChooseEffect(kMarkerEffect, ParamDefaults(kMarkerEffect));
  // The question is due at the first progress report that reaches this value.
  Form1->StopPercentEdit()->setText(QStringLiteral("50"));
  // What the window shows while the question is up.
  bool barShown = false, runningMenu = false, busyAfterWaiting = false;
  QString percent;
  // Called in the middle of the run, so it only records what it sees; the checks follow once the
  // run has ended. It replaces the fixture's answerer and therefore has to add the text to
  // ShownMessages itself, or the count below would be 0.
  SetMessageBoxAnswerer([&](const MessageBoxRequest& r) {
    ShownMessages() << r.text;
    // A real box waits in a loop of its own; the idle work must not end the run meanwhile.
    testing::LetLoopWait();
    busyAfterWaiting = Form1->Running;
    barShown = !Form1->ProgressBar1()->isHidden();
    runningMenu = !Form1->ActionMainMenuBar2()->isHidden() && Form1->ActionMainMenuBar1()->isHidden();
    percent = Form1->Label3()->text();
    // Cancel declines the question, which means the run goes on.
    return MsgResult::Cancel;
  });
  RandSeed = 7;
  DrawAndWait();
  EXPECT_TRUE(busyAfterWaiting) << "the idle work ran inside the question";
  EXPECT_TRUE(barShown);
  EXPECT_TRUE(runningMenu) << "the running commands replace the menu during a run";
  EXPECT_TRUE(percent.endsWith(QLatin1Char('%')));
  // The sign has to go before the conversion: toInt() gives 0 for "53%" but 53 for "53". The
  // report that triggers the question may lie past the marker, hence a range from 50 to 99 and not
  // exactly 50.
  percent.chop(1);
  EXPECT_GE(percent.toInt(), 50);
  EXPECT_LT(percent.toInt(), 100);
  EXPECT_EQ(ShownMessages().count(kStopQuestion), 1) << "asked once; the marker is at 100 afterwards";
  EXPECT_EQ(Form1->StopPercentEdit()->text(), QStringLiteral("100"));
  // The place of the marker at 100 percent is measured from the panel's right edge. In a panel 400
  // wide the cursor stands at 385 and the percentage field at 405.
  EXPECT_EQ(Form1->StopCursor()->x(), Form1->Panel2()->width() - 15);
  EXPECT_EQ(Form1->StopPercentEdit()->x(), Form1->StopCursor()->x() + 20);
  // Equal pixels show that the question and its waiting loop neither skipped work nor used up
  // random numbers of the run.
  EXPECT_TRUE(Form1->ResultImage().Picture.SamePixels(HeadlessRun(kMarkerEffect, crop_, crop_, 7)));
  ExpectIdleDisplay();
}

TEST_F(EffectRunsWindowTest, StopMarkerConfirmedStoresThePartialResult) {
  InstallPictures(crop_, crop_);
  ChooseEffect(kMarkerEffect, ParamDefaults(kMarkerEffect));
  Form1->StopPercentEdit()->setText(QStringLiteral("50"));
  // Ok confirms the question, so the run ends at the marker.
  NextAnswer() = MsgResult::Ok;
  const int steps = Form1->HistoryCount();
  RandSeed = 7;
  DrawAndWait();
  EXPECT_EQ(ShownMessages().count(kStopQuestion), 1);
  EXPECT_EQ(Form1->StopPercentEdit()->text(), QStringLiteral("50"))
      << "the marker keeps its place for the next run";
  EXPECT_EQ(Form1->HistoryCount(), steps + 1);
  EXPECT_EQ(Form1->Label4()->text(), Form4->Edit1->text() + QStringLiteral("   "));
  EXPECT_TRUE(Form1->Label4()->text().startsWith(QStringLiteral("Pen & Ink sketch 1")));
  // The seed is the same as in the headless run, so a run that had gone to its end would match
  // exactly; a difference can only come from stopping early.
  EXPECT_FALSE(Form1->ResultImage().Picture.SamePixels(HeadlessRun(kMarkerEffect, crop_, crop_, 7)))
      << "the run stopped half-way";
  EXPECT_TRUE(Form1->SourceImage().Picture.SamePixels(crop_));
  ExpectIdleDisplay();
}

TEST_F(EffectRunsWindowTest, SliderMovedByTheRunDoesNotCancelIt) {
  // Painting 7 draws with its first slider no larger than its second and moves it itself.
  constexpr int kPainting7 = 15;
  // The first slider starts 20 above the second, so the run has to pull it down from 220 to 200 by
  // itself.
  const SliderValues sliders{220, 200, 50, 30, 190};
  InstallPictures(crop_, crop_);
  ChooseEffect(kPainting7, sliders);
  RandSeed = 11;
  DrawAndWait();
  EXPECT_EQ(Form4->TrackBar1->Position(), 200);
  EXPECT_EQ(Form4->ParamValues[kPainting7][0], 200) << "the moved slider is stored as any move is";
  // The headless run gets the sliders as first chosen, with 220, and has to make the same
  // correction. A run cancelled by its own slider move would leave a partial picture and differ.
  EXPECT_TRUE(Form1->ResultImage().Picture.SamePixels(HeadlessRun(kPainting7, crop_, crop_, 11, sliders)))
      << "the run went on to the end";
}

// Nothing here sets the marker: the test relies on it standing at 100 when it begins.
TEST_F(EffectRunsWindowTest, StopMarkerAtOneHundredNeverAsks) {
  InstallPictures(crop_, crop_);
  ChooseEffect(kMarkerEffect, ParamDefaults(kMarkerEffect));
  DrawAndWait();
  EXPECT_EQ(ShownMessages().count(kStopQuestion), 0);
}

TEST_F(EffectRunsWindowTest, EscapeAsksAndStopsOrGoesOn) {
  for (const MsgResult answer : {MsgResult::Cancel, MsgResult::Ok}) {
    SCOPED_TRACE(answer == MsgResult::Ok ? "stop" : "go on");
    // The framework calls SetUp once per test, but this loop makes two runs. Each pass needs the
    // initial state again, among other things an empty message list, as exactly one question is
    // expected per pass.
    SetUp();
    InstallPictures(crop_, crop_);
    ChooseEffect(kMarkerEffect, ParamDefaults(kMarkerEffect));
    NextAnswer() = answer;
    AtFirstPoll escape([] {
      // Keys reach the main window through the widget that has the focus.
      QWidget* focus = Form1->focusWidget();
      // With no focus widget the key goes to the form itself, so the test doesn't depend on which
      // control was used last.
      QTest::keyClick(focus ? focus : Form1, Qt::Key_Escape);
    });
    RandSeed = 9;
    DrawAndWait();
    ASSERT_TRUE(escape.Fired());
    EXPECT_EQ(ShownMessages().count(kStopQuestion), 1);
    // Covers both answers in one line: the picture equals the full run exactly when the question
    // was declined.
    EXPECT_EQ(Form1->ResultImage().Picture.SamePixels(HeadlessRun(kMarkerEffect, crop_, crop_, 9)),
              answer == MsgResult::Cancel);
    ExpectIdleDisplay();
  }
}

TEST_F(EffectRunsWindowTest, BatchWindowOpenCancelsWithoutAsking) {
  if (!Form2) GTEST_SKIP() << "no batch window";
  InstallPictures(crop_, crop_);
  ChooseEffect(kMarkerEffect, ParamDefaults(kMarkerEffect));
  Form2->show();
  const int steps = Form1->HistoryCount();
  AtFirstPoll cancel([] { Form1->Canceloperation1Click(); });
  // With the batch window open "Draw!" only closes the parameters window; the batch arms
  // the run timer itself.
  Form2->CancelRequested = false;
  // Running is already true when the timer ticks, and the run must start all the same. The preview
  // timer differs: there the same flag is a reason to refuse.
  Form1->Running = true;
  Form1->Timer1()->SetInterval(100);
  ASSERT_TRUE(RunLoopUntil([steps] { return Form1->HistoryCount() > steps && !Form1->Running; }));
  Form2->hide();
  EXPECT_TRUE(cancel.Fired());
  EXPECT_EQ(ShownMessages().count(kStopQuestion), 0);
  // Here the cancel command must not bring the parameters window up, unlike a cancel without the
  // batch window.
  EXPECT_FALSE(Form4->isVisible());
}

TEST_F(EffectRunsWindowTest, DispatcherWaitsForACancelRequestOrAPreview) {
  InstallPictures(crop_, crop_);
  ChooseEffect(14, ParamDefaults(14));
  const int steps = Form1->HistoryCount();
  // The value serves as a mark: still 400 after a tick means refused, 0 means a run was started.
  // The ticks are called directly, so the test need not wait for the interval.
  Form1->Timer1()->SetInterval(400);
  Form2->CancelRequested = true;
  Form1->Timer1Timer();
  Form2->CancelRequested = false;
  // A value other than 0 stands for a preview being computed, which blocks the run even though the
  // cancel request is gone.
  Form4->PreviewEffect = 5;
  Form1->Timer1Timer();
  EXPECT_EQ(Form1->Timer1()->Interval(), 400) << "the timer stays armed and tries again";
  EXPECT_EQ(Form1->HistoryCount(), steps);
  Form4->PreviewEffect = 0;
  // The run happens inside this call, so the new history step can be checked right after it
  // without pumping the loop.
  Form1->Timer1Timer();
  EXPECT_EQ(Form1->Timer1()->Interval(), 0) << "one run per arming";
  EXPECT_EQ(Form1->HistoryCount(), steps + 1);
}

TEST_F(EffectRunsWindowTest, FailingRunIsCleanedUpAndNotStored) {
  InstallPictures(crop_, crop_);
  ChooseEffect(kMarkerEffect, ParamDefaults(kMarkerEffect));
  // A low marker brings the question, and with it the error, early in the run.
  Form1->StopPercentEdit()->setText(QStringLiteral("10"));
  Form1->TrackBar3()->SetPosition(75);
  // The stop question is asked from inside the routine's progress call: an error raised there
  // unwinds through the routine and the wrapper to the run timer.
  SetMessageBoxAnswerer([](const MessageBoxRequest& r) {
    ShownMessages() << r.text;
    // The message about the lack of memory comes through this same function. It must be answered
    // normally, since only the stop question is meant to raise the error.
    if (r.text != kStopQuestion) return MsgResult::Ok;
    // Leaves a wait cursor set at the moment of the error, as a routine interrupted half-way
    // would. The cleanup has to remove it, which is checked below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    throw std::bad_alloc();
  });
  const int steps = Form1->HistoryCount();
  Form4->SpeedButton1Click();
  // DrawAndWait can't be used here: it waits for a new history step, and a failed run stores none.
  // The error message marks the end instead.
  ASSERT_TRUE(RunLoopUntil([] { return ShownMessages().contains(QString::fromLatin1(kNotEnoughMemory)); }));
  EXPECT_EQ(Form1->HistoryCount(), steps) << "a failed run is not a result";
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Form1->TrackBar3()->Position(), 75);
  EXPECT_TRUE(Form1->ResultImage().Visible);
  EXPECT_TRUE(Form1->SourceImage().Picture.SamePixels(crop_));
  ExpectIdleDisplay();
  bool saveHasCtrlS = false;
  // Looks for Ctrl+S on an action other than the save-in-progress one, which holds that shortcut
  // only while a run lasts.
  for (QAction* action : Form1->actions())
    saveHasCtrlS = saveHasCtrlS || (action != Form1->Saveinprogress1() &&
                                    action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_TRUE(saveHasCtrlS) << "the save command gets its shortcut back";
  Form1->TrackBar3()->SetPosition(100);
}

TEST_F(EffectRunsWindowTest, SaveInProgressWritesTheResultAsItStands) {
  const QString folder = QStringLiteral(LIMNARA_TEST_TMP "/save-in-progress");
  // Removing the folder first means that a file found there later was written by this run, and
  // that no overwrite question comes up.
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  const QString file = folder + QStringLiteral("/partial.jpg");
  InstallPictures(crop_, crop_);
  Form1->SetImageName(QStringLiteral("photo.png"));
  // Differs from the 300 put back at the end, so the density read from the file shows that the
  // setting was used.
  Form1->SetDpi(150);
  ChooseEffect(kMarkerEffect, ParamDefaults(kMarkerEffect));
  AnswerFileDialogs(file, 1);
  bool shortcutMoved = false;
  AtFirstPoll save([&] {
    // Read during the run, because the shortcut is taken away again when the run ends.
    shortcutMoved = Form1->Saveinprogress1()->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_S);
    Form1->Saveinprogress1()->trigger();
  });
  DrawAndWait();
  SetFileDialogAnswerer({});
  ASSERT_TRUE(save.Fired());
  EXPECT_TRUE(shortcutMoved) << "Ctrl+S saves the picture in progress during a run";
  // The percentage in the middle of the name depends on when the effect first polls, so only the
  // two ends are checked here.
  EXPECT_TRUE(LastFileDialog().fileName.startsWith(QStringLiteral("Limnara ")));
  EXPECT_TRUE(LastFileDialog().fileName.endsWith(QStringLiteral(" photo.jpg")));
  ASSERT_TRUE(QFileInfo::exists(file));
  EXPECT_EQ(ReadJpegDensity(QFile::encodeName(file).toStdString()), 150);
  const Bitmap written = ReadPicture24(QFile::encodeName(file).toStdString());
  // JPEG doesn't keep pixels exactly, so the size is compared and not the content.
  EXPECT_EQ(written.Width(), crop_.Width());
  EXPECT_EQ(Form1->SaveDir(), QFileInfo(file).absolutePath());
  ExpectIdleDisplay();
  Form1->SetDpi(300);
  Form1->SetImageName(QStringLiteral("Limnara image"));
}

TEST_F(EffectRunsWindowTest, SaveInProgressAsksBeforeReplacing) {
  const QString folder = QStringLiteral(LIMNARA_TEST_TMP "/save-in-progress-ask");
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  const QString file = folder + QStringLiteral("/kept.png");
  {
    // The inner block closes the file before the run, so its content is on disk when the save
    // command looks for it.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Any picture written over this text would change it, so the comparison at the end shows
    // whether the file was touched.
    f.write("not a picture");
  }
  InstallPictures(crop_, crop_);
  ChooseEffect(kMarkerEffect, ParamDefaults(kMarkerEffect));
  AnswerFileDialogs(file, 2);
  NextAnswer() = MsgResult::Cancel;
  AtFirstPoll save([] { Form1->Saveinprogress1Click(); });
  DrawAndWait();
  SetFileDialogAnswerer({});
  ASSERT_TRUE(save.Fired());
  // The whole list is counted, not just one text: a stop question or an error message would also
  // fail the test.
  EXPECT_EQ(ShownMessages().size(), 1) << "the overwrite question";
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("not a picture")) << "a declined overwrite writes nothing";
}

TEST(SaveInProgressName, ProposesThePositionAndThePictureName) {
  EnsureProgramStarted();
  AnswerBoxes();
  QString proposed;
  SetFileDialogAnswerer([&](const FileDialogRequest& r) {
    proposed = r.fileName;
    return FileDialogAnswer{};
  });
  // The proposed name takes its number from the bar, so no run is needed to get 45.
  Form1->ProgressBar1()->setValue(45);
  Form1->SetImageName(QStringLiteral("photo.png"));
  Form1->Saveinprogress1Click();
  // The picture's own ending is dropped and the one of the proposed type added: "photo.png" at 45
  // becomes "Limnara 45 photo.jpg".
  EXPECT_EQ(proposed, QStringLiteral("Limnara 45 photo.jpg"));
  Form1->SetImageName(QStringLiteral("Limnara image"));
  Form1->Saveinprogress1Click();
  // This picture name already begins with the program's name, so it isn't repeated and the number
  // goes to the end.
  EXPECT_EQ(proposed, QStringLiteral("Limnara image 45.jpg"));
  // The answerer refers to the local variable above and must be removed before that variable goes
  // out of scope.
  SetFileDialogAnswerer({});
  Form1->ProgressBar1()->setValue(0);
}

// The end of a run (the cut, the centring, the zoom going back, the close) paints each pane
// once, with the finished result at the zoom the run began with.
TEST_F(EffectRunsWindowTest, TheEndOfARunPaintsEachPaneOnce) {
  constexpr int kFrameTextureTextOnly = 14;
  InstallPictures(crop_, crop_);
  Form1->TrackBar3()->SetPosition(50);
  ChooseEffect(kFrameTextureTextOnly, TestSliders(kFrameTextureTextOnly));
  // Delivers the paints still waiting from the zoom change and the choice of effect, so they
  // aren't counted as part of the run.
  QCoreApplication::processEvents();
  {
    testing::PanePaints paints;
    RandSeed = 1;
    DrawAndWait();
    EXPECT_EQ(paints.source, 1);
    EXPECT_EQ(paints.result, 1);
  }
  // The bounds are in screen pixels at the zoom of 50, so a picture 120 wide spans 60.
  EXPECT_EQ(Form1->ResultImage().Bounds().width(), crop_.Width() / 2);
  EXPECT_TRUE(Form1->ResultImage().Picture.SamePixels(HeadlessRun(kFrameTextureTextOnly, crop_, crop_, 1)));
}

// A run only reads the source: at the zoom it begins with, neither the result's preparation nor
// the close paints the source pane again, and the pane still shows the source as before.
TEST_F(EffectRunsWindowTest, ARunAtOwnSizeLeavesTheSourcePaneUnpainted) {
  constexpr int kPencilSketch2 = 1, kFrameTextureTextOnly = 14;
  for (const int effect : {kPencilSketch2, kFrameTextureTextOnly}) {
    SCOPED_TRACE(effect);
    InstallPictures(crop_, crop_);
    Form1->TrackBar3()->SetPosition(100);
    ChooseEffect(effect, TestSliders(effect));
    Form1->PaintBox1()->repaint();
    QCoreApplication::processEvents();
    // The composed pane is kept as well as the paint count: no repaint alone wouldn't show that
    // the pane's content is still right.
    const QImage sourceBefore = Form1->PaintBox1()->Compose();
    testing::PanePaints paints;
    RandSeed = 1;
    DrawAndWait();
    // Gives paints that were only queued when the run ended the chance to arrive and be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(paints.source, 0);
    EXPECT_GE(paints.result, 1);
    EXPECT_EQ(Form1->PaintBox1()->Compose(), sourceBefore);
    EXPECT_TRUE(Form1->ResultImage().Picture.SamePixels(HeadlessRun(effect, crop_, crop_, 1)));
  }
}

// A routine may report progress after every row; the bar repaints itself at every change of
// its value and the percentage label at every new text, so a burst of reports must not repaint
// them each time, and the last value counts.
TEST(ProgressDisplay, ABurstOfReportsPaintsTheBarOnceAndKeepsTheLastValue) {
  EnsureProgramStarted();
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      // False lets each event go on to the widget, which must still paint as usual while being
      // counted.
      return false;
    }
  } counter, labelCounter;
  Form1->ProgressBegin();
  QCoreApplication::processEvents();
  ASSERT_TRUE(Form1->ProgressBar1()->isVisible());
  Form1->ProgressBar1()->installEventFilter(&counter);
  Form1->Label3()->installEventFilter(&labelCounter);
  QElapsedTimer burst;
  burst.start();
  for (int percent = 1; percent <= 60; ++percent) {
    Form1->ProgressShow(percent);
    // Events are handled after every report on purpose. Without this Qt would merge the pending
    // updates into one paint by itself, and the count would prove nothing.
    QCoreApplication::processEvents();
    ASSERT_EQ(Form1->ShownPercent(), percent) << "the stop marker compares the last report at once";
  }
  // One paint at once, then one per interval at most however long the burst took.
  const int allowed = 2 + static_cast<int>(burst.elapsed() / 60);
  // The bound grows with the time measured, so a slow machine doesn't fail the test: a burst of
  // 130 ms allows 2 + 2 = 4 paints for 60 reports.
  EXPECT_LE(counter.paints, allowed);
  EXPECT_LE(labelCounter.paints, allowed);
  EXPECT_EQ(Form1->ProgressPosition(), 60) << "the waiting value is what the save-in-progress name gets";
  EXPECT_EQ(Form1->Label3()->text(), QStringLiteral("60%"));
  Form1->ProgressShow(75);
  // No further report follows, so the value can only appear through a delayed update; the loop has
  // to run for it, for at most 5 seconds.
  EXPECT_TRUE(QTest::qWaitFor([] { return Form1->ProgressBar1()->value() == 75; }, 5000))
      << "the last report shows without a further one";
  EXPECT_EQ(Form1->Label3()->text(), QStringLiteral("75%"));
  Form1->ProgressBar1()->removeEventFilter(&counter);
  Form1->Label3()->removeEventFilter(&labelCounter);
  Form1->ProgressEnd();
  Form1->ProgressBar1()->setValue(0);
}

// --- the live preview ---

class PreviewTest : public EffectRunsWindowTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    EffectRunsWindowTest::SetUp();
    Form4->Show();
    RunLoopUntil([] { return Form4->isVisible(); });
    // What showing the window armed is not wanted here: each test ticks the timer itself.
    testing::LetLoopWait();
    // Must come after the loop has run: set earlier, the interval could be armed again by work
    // still waiting from showing the window.
    Form4->Timer1->SetInterval(0);
    Form2->CancelRequested = false;
  }
  void TearDown() override {
    // The window is hidden before the base class clears up, in the reverse order of SetUp.
    Form4->hide();
    EffectRunsWindowTest::TearDown();
  }
};

TEST_P(PreviewTest, UniformPictureMatchesTheHeadlessPreview) {
  const int effect = GetParam();
  if (!EffectAvailable(effect)) GTEST_SKIP() << "not available";
  constexpr TColor kGrey = 0x7F8A96;
  // Larger than the 200 by 200 preview, so the crop lies wholly inside the picture: 50 + 200 = 250
  // of 300 across and 30 + 200 = 230 of 260 down.
  Bitmap uniform(300, 260);
  uniform.Fill(kGrey);
  InstallPictures(uniform, uniform);
  ChooseEffect(effect, TestSliders(effect));
  Form4->PreviewZoom = 100;
  Form4->PreviewCropX = 50;
  Form4->PreviewCropY = 30;
  Form2->CancelRequested = false;
  RandSeed = 99;
  // The preview is computed within this call, so its picture and the cleared PreviewEffect can be
  // checked at once.
  Form4->Timer1Timer();

  EXPECT_EQ(Form4->PreviewEffect, 0);
  EXPECT_FALSE(Form1->Running);
  const Bitmap& shown = Form4->Image2();
  ASSERT_EQ(shown.Width(), 200);
  ASSERT_EQ(shown.Height(), 200);
  // Walks the four edges together; the outermost line of the preview is a black frame whatever the
  // effect.
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(shown.canvas().Pixel(i, 0), clBlack);
    EXPECT_EQ(shown.canvas().Pixel(0, i), clBlack);
    EXPECT_EQ(shown.canvas().Pixel(199, i), clBlack);
    EXPECT_EQ(shown.canvas().Pixel(i, 199), clBlack);
  }

  test::EffectRun run;
  PrepareHeadless(run, effect, uniform, uniform, TestSliders(effect));
  // The headless side has its own form values, so the crop position set on Form4 has to be
  // repeated here.
  run.host.form4.PreviewCropX = 50;
  run.host.form4.PreviewCropY = 30;
  EXPECT_TRUE(shown.SamePixels(run.LivePreview(99))) << "the window's preview differs from the headless one";
  if (effect == 14) {
    // No effect and no finishing: the crop itself, inside the double frame.
    for (int y = 2; y < 198; ++y)
      for (int x = 2; x < 198; ++x) ASSERT_EQ(shown.canvas().Pixel(x, y), kGrey) << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Effects, PreviewTest, ::testing::Range(0, kEffectCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Effect" + std::to_string(info.param);
                         });

// Takes over the setup of PreviewTest but is used with TEST_F, so there is no parameter and these
// tests must not call GetParam().
class PreviewRefusalTest : public PreviewTest {};

TEST_F(PreviewRefusalTest, RefusedWhileARunIsBusyOrAnythingElseHasThePictures) {
  InstallPictures(crop_, crop_);
  ChooseEffect(12, ParamDefaults(12));
  Form2->CancelRequested = false;
  struct Case {
    const char* what;
    std::function<void()> set, reset;
  };
  // Each case puts one obstacle in the way and takes it away again, so that a refusal can be
  // traced to that obstacle alone.
  const Case cases[] = {
      {"a run is busy", [] { Form1->Running = true; }, [] { Form1->Running = false; }},
      {"a cancel request is pending", [] { Form2->CancelRequested = true; },
       [] { Form2->CancelRequested = false; }},
      {"the window is hidden", [] { Form4->hide(); }, [] { Form4->Show(); }},
      {"the left button is held", [] { TForm4::LeftButtonDown() = [] { return true; }; },
       [] { TForm4::LeftButtonDown() = [] { return false; }; }},
      {"a preview is computing", [] { Form4->PreviewEffect = 9; }, [] { Form4->PreviewEffect = 0; }},
  };
  // Saved before the loop because one case replaces this function, and its reset installs a fixed
  // "not held" rather than the earlier one.
  const std::function<bool()> leftButton = TForm4::LeftButtonDown();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A plain white picture makes any drawing visible, if only by the black frame.
    Form4->Image2().Fill(clWhite);
    const Bitmap before = Form4->Image2();
    Form4->Timer1->SetInterval(500);
    c.set();
    Form4->Timer1Timer();
    // Unlike the run timer, which stays armed and tries again, the preview timer is disarmed by a
    // refusal.
    EXPECT_EQ(Form4->Timer1->Interval(), 0) << "a refused preview is dropped";
    EXPECT_TRUE(Form4->Image2().SamePixels(before));
    c.reset();
  }
  TForm4::LeftButtonDown() = leftButton;
  Form4->Image2().Fill(clWhite);
  Form4->Timer1Timer();
  EXPECT_FALSE(Form4->Image2().SamePixels(Bitmap(200, 200)))
      << "with nothing in the way the preview is drawn";
}

// Pencil sketch 1 is effect 0, the number that also means "no preview": its preview still
// keeps a second preview and a full run from starting inside it while it processes events.
TEST_F(PreviewRefusalTest, APencilSketch1PreviewKeepsOthersOutWhileItComputes) {
  InstallPictures(crop_, crop_);
  ChooseEffect(0, ParamDefaults(0));
  Form4->PreviewZoom = 100;
  Form2->CancelRequested = false;
  bool looked = false, secondPreviewStarted = false, runStarted = false;
  QTimer inside;
  inside.setSingleShot(true);
  // A timer of 0 ms fires as soon as events are handled. Nothing does so between its start and the
  // preview call, so it goes off inside the preview.
  inside.setInterval(0);
  QObject::connect(&inside, &QTimer::timeout, [&] {
    looked = true;
    // A preview that starts sets the crop's size; the mark shows whether one did.
    Form4->PreviewCropWidth = -1;
    Form4->Timer1->SetInterval(100);
    Form4->Timer1Timer();
    secondPreviewStarted = Form4->PreviewCropWidth != -1;
    // The outer preview is still computing and uses this width, so the mark must be replaced by
    // the real value before returning to it.
    Form4->PreviewCropWidth = 200;
    Form1->Timer1()->SetInterval(400);
    Form1->Timer1Timer();
    // A run that starts sets the interval to 0; a refused one leaves the 400.
    runStarted = Form1->Timer1()->Interval() != 400;
    // Disarms the refused run, which would otherwise start later when the loop runs again.
    Form1->Timer1()->SetInterval(0);
  });
  inside.start();
  Form4->Timer1Timer();
  // Without this check the two "not started" results would also hold if the inner function had
  // never been called.
  ASSERT_TRUE(looked);
  EXPECT_FALSE(secondPreviewStarted);
  EXPECT_FALSE(runStarted);
  EXPECT_FALSE(Form4->PreviewUnderWay());
  EXPECT_FALSE(Form1->Running);
  // Once it has ended, the next preview starts as usual.
  Form4->PreviewCropWidth = -1;
  Form4->Timer1Timer();
  EXPECT_EQ(Form4->PreviewCropWidth, 200);
}

TEST_F(PreviewRefusalTest, MergeWithAResultOfAnotherSizeShowsOnlyTheFinishing) {
  // The result is 140 wide and so doesn't match the source, which is what keeps the two from being
  // merged.
  InstallPictures(crop_, PhotoCrop(0, 0, 140, 90));
  ChooseEffect(13, ParamDefaults(13));
  Form2->CancelRequested = false;
  Form4->Timer1Timer();
  // The tick itself switches the chosen effect from 13 to 14, the one with finishing only, and so
  // no slider row is left to show.
  EXPECT_EQ(Form4->EffectIndex, 14);
  for (TTrackBar* slider :
       {Form4->TrackBar1, Form4->TrackBar2, Form4->TrackBar5, Form4->TrackBar3, Form4->TrackBar4})
    EXPECT_TRUE(slider->isHidden());
  EXPECT_TRUE(Form4->Label1->isHidden());
}

TEST_F(PreviewRefusalTest, ShowsTheRowsAndButtonsOfTheEffect) {
  InstallPictures(crop_, crop_);
  ChooseEffect(3, ParamDefaults(3));
  Form2->CancelRequested = false;
  Form4->Timer1Timer();
  // isHidden() asks for the control's own state, so each row is judged by what the tick set for
  // this effect.
  EXPECT_FALSE(Form4->TrackBar1->isHidden());
  EXPECT_FALSE(Form4->TrackBar2->isHidden());
  EXPECT_TRUE(Form4->TrackBar5->isHidden());
  EXPECT_FALSE(Form4->TrackBar3->isHidden());
  EXPECT_TRUE(Form4->TrackBar4->isHidden());
  EXPECT_TRUE(Form4->spSkinButton1->isHidden());

  // The second effect is chosen in the same open window, so controls hidden for the first one must
  // come back.
  ChooseEffect(15, ParamDefaults(15));
  Form2->CancelRequested = false;
  Form4->Timer1Timer();
  EXPECT_FALSE(Form4->spSkinButton1->isHidden());
  EXPECT_FALSE(Form4->CheckBox6_->isHidden());
  EXPECT_FALSE(Form4->Image4->isHidden());
  EXPECT_EQ(Form4->Image4->y(), Form4->Label7->y() - 8);
}

}  // namespace
}  // namespace limnara
