#include "drawing/run_dispatcher.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QScopedValueRollback>
#include <QWidget>
#include <exception>
#include <new>
#include <utility>
#include <vector>

#include "drawing/drawing_parameters_window.h"
#include "drawing/main_window_host.h"
#include "drawing/picture_commands_support.h"
#include "drawing/picture_names.h"
#include "drawing/program_windows.h"
#include "drawing/runs/effect_runs.h"
#include "effects/effect_runtime.h"
#include "imageio/picture_files.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/language_messages.h"
#include "platform/language_table.h"
#include "platform/timer.h"
#include "platform/vector_state.h"
#include "platform/window_helpers.h"

namespace limnara {

namespace {

const QString kUnnamedImage = QStringLiteral("Limnara image");
const QString kSaveInProgressFilter = QStringLiteral(
    "JPG Image files (*.jpg, *.jpeg)|*.jpg; *.jpeg|PNG Image files (*.png)|*.png;|BMP Image files "
    "(*.bmp)|*.bmp");

// During a run Ctrl+S saves what is drawn so far: the shortcut moves from the window's other
// actions (the save command, which refuses while a run is busy) to the running menu's entry,
// and goes back however the run ends.
class RunShortcuts {
 public:
  RunShortcuts(QWidget& window, QAction* saveInProgress) : saveInProgress_(saveInProgress) {
    const QKeySequence save(Qt::CTRL | Qt::Key_S);
    for (QAction* action : window.actions()) {
      if (action == saveInProgress || action->shortcut() != save) continue;
      action->setShortcut(QKeySequence());
      moved_.push_back(action);
    }
    if (saveInProgress_) saveInProgress_->setShortcut(save);
  }
  ~RunShortcuts() {
    if (saveInProgress_) saveInProgress_->setShortcut(QKeySequence());
    for (QAction* action : moved_) action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  }
  RunShortcuts(const RunShortcuts&) = delete;
  RunShortcuts& operator=(const RunShortcuts&) = delete;

 private:
  QAction* saveInProgress_;
  std::vector<QAction*> moved_;
};

}  // namespace

RunDispatcher* Runs = nullptr;

RunDispatcher::RunDispatcher(MainWindowHost& main) : main_(main) {
  Timer1 = new TTimer(main.Window());
  Timer1->OnTimer = [this] { Timer1Timer(); };
  Runs = this;
}

RunDispatcher::~RunDispatcher() {
  if (Runs == this) Runs = nullptr;
}

void RunDispatcher::Timer1Timer() {
  EffectContext& ctx = ProgramContext();
  // A pending cancel request ("Draw!" raises one to stop a preview) or a preview under way: the
  // timer stays armed and the start is tried again at the next tick. So does a tick that comes
  // while a run is still unwinding (the timer armed again from inside it).
  if (dispatching_ || ctx.Form2.CancelRequested || ctx.Form4.PreviewUnderWay()) return;
  if (MainForm && MainForm->StrokeRendering()) return;
  QScopedValueRollback<bool> inRun(dispatching_, true);
  // The run's paints and the close's.
  QtPaintThreadsHeld paintThreads;
  // The tick comes from Qt's event loop, whose code may leave the wide registers in use.
  ClearUpperVectorState();
  Timer1->SetInterval(0);
  SavedZoom = main_.Zoom();
  const int effect = ctx.Form4.EffectIndex;
  const bool cursorBefore = QApplication::overrideCursor() != nullptr;
  bool failed = false;
  QString failure;
  {
    RunShortcuts shortcuts(*main_.Window(), main_.SaveInProgressCommand());
    // Nothing inside a run is an empty moment of the message loop, whatever loop a nested
    // handler spins: the busy and cancel flags must hold until the run has unwound.
    IdleBlocker noIdle;
    try {
      RunChosenEffect(ctx, effect);
    } catch (const std::bad_alloc&) {
      failed = true;
      failure = QString::fromLatin1(kNotEnoughMemory);
    } catch (const std::exception& e) {
      failed = true;
      failure = QString::fromStdString(e.what());
    } catch (...) {
      failed = true;
      failure = QStringLiteral("An unknown error ended the operation.");
    }
    if (failed) {
      // A cursor the failing step set and could not take back.
      if (!cursorBefore)
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
      CloseFailedRun(ctx);
    }
  }
  if (failed) {
    ShowErrorBox(failure);
    return;
  }
  Guarded([this] { CloseFinishedRun(); });
  // Whatever stopped the close on its way.
  main_.HoldPanePaints(false);
}

void RunDispatcher::RunChosenEffect(EffectContext& ctx, int effect) {
  // Both panes show their pictures at their own size while the effect draws (the zoom goes to
  // 100 in the wrapper), so that what the routine draws into the result shows as it is.
  main_.ShowPicturesAtOwnSize();
  if (effect < 0 || effect >= kEffectCount || !RunEffectWrapper(ctx, effect)) {
    ProcessMessages();
    main_.Running = false;
  }
}

void RunDispatcher::CloseFinishedRun() {
  main_.ResultFollowsPicture();
  main_.SetZoom(SavedZoom);
  main_.RepaintPanesNow();
  main_.Running = false;
  main_.SetNewImageLoaded(false);
  main_.SaveToHistory(2);
  main_.SetEffectLabel(ParamsEffectName());
}

void RunDispatcher::CloseFailedRun(EffectContext& ctx) {
  // The run ends as a cancelled one: the flags of a run down, the normal display back, the
  // panes consistent with what the result holds. What the result holds is not a finished
  // result, so no history step is taken.
  main_.HoldPanePaints(false);
  ctx.Form2.CancelRequested = true;
  if (main_.RunDisplayShown()) main_.ProgressEnd();
  main_.Running = false;
  main_.QuietRun = false;
  ctx.Form4.PreviewEffect = 0;
  main_.SetImage2Visible(true);
  main_.ShowPicturesAtOwnSize();
  main_.ResultWidth = main_.Image2().Width();
  main_.ResultHeight = main_.Image2().Height();
  main_.SetZoom(SavedZoom);
  main_.CenterImages();
}

void RunDispatcher::Canceloperation1Click() {
  EffectContext& ctx = ProgramContext();
  const bool batch = ctx.Form2.Visible();
  bool stop = true;
  {
    TopMostPause pause;
    if (!batch) {
      const QString title = main_.CancelCommand() ? main_.CancelCommand()->text() : QString();
      stop = MessageBox({LangMsgStopProcess, title, MsgButtons::OkCancel, MsgIcon::Question, true}) ==
             MsgResult::Ok;
    }
  }
  if (stop) {
    ctx.Form2.CancelRequested = true;
    ++StopsConfirmed;
    ReportProgress(ctx, 101, 100, 1, 1);
    if (!batch) ctx.Form4.Show();
    return;
  }
  ctx.Form2.CancelRequested = false;
  main_.ResetStopMarker();
}

void RunDispatcher::PercentTimerTimer() {
  // The marker at 100 never stops a run, even when the display reads 100 % before the end.
  if (main_.PercentText() == QLatin1String("100%")) return;
  if (main_.ShownPercent() < main_.StopPercent()) return;
  ProgramContext().Form2.CancelRequested = true;
  Canceloperation1Click();
}

void RunDispatcher::Saveinprogress1Click() {
  TopMostPause pause;
  const QString position = QString::number(main_.ProgressPosition());
  const QString& ImageName = main_.ImageName();
  const QString proposal =
      AdjustProposedName(!ImageName.isEmpty() && ImageName != kUnnamedImage
                             ? QStringLiteral("Limnara ") + position + QLatin1Char(' ') + ImageName
                             : QStringLiteral("Limnara image ") + position + QStringLiteral(".jpg"));
  main_.SetSaveFileName(proposal);
  FileDialogRequest request;
  request.save = true;
  QAction* command = main_.SaveInProgressCommand();
  request.title = command ? command->text() : QString();
  request.folder = main_.SaveDir();
  request.fileName = proposal;
  request.filter = kSaveInProgressFilter;
  request.filterIndex = 1;
  const FileDialogAnswer answer = FileDialog(main_.Window(), request);
  if (!answer.accepted || answer.fileName.isEmpty()) return;
  main_.SetSaveFileName(answer.fileName);
  main_.SetSaveDir(QFileInfo(answer.fileName).absolutePath());

  const QString name = SaveFileNameFor(answer.fileName, answer.filterIndex);
  const bool jpeg = answer.filterIndex == 1;
  if (QFileInfo::exists(name)) {
    // The question must not hide behind the drawing-parameters window. Hidden, not closed:
    // closing it while a run is busy would stop the run.
    if (jpeg && Form4 && Form4->isVisible()) Form4->hide();
    TopMostPause questionPause;
    if (MessageBox({LangMsgFileExists, QStringLiteral("?"), MsgButtons::OkCancel, MsgIcon::Warning, true}) !=
        MsgResult::Ok)
      return;
  }
  // The picture as it stands at this moment of the run.
  WriteFileAtomically(QFile::encodeName(name).toStdString(),
                      SavedPictureBytes(main_.Image2(), answer.filterIndex, main_.Dpi()));
}

}  // namespace limnara
