// "Draw!" in the main window: the run timer that starts the chosen effect at full size once no
// cancel request and no live preview stand in the way, the panes and the zoom around the run,
// the result kept in the history under the effect's name, and the commands of a run in
// progress: cancel (also reached from the stop-at-percentage marker) and save what is drawn so
// far. The pixel half of every effect's run lives in drawing/runs; this is the window half.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <exception>
#include <new>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "app/main_window_widgets.h"
#include "app/picture_commands_support.h"
#include "app/picture_io.h"
#include "app/startup.h"
#include "drawing/drawing_parameters_window.h"
#include "drawing/runs/effect_runs.h"
#include "effects/effect_runtime.h"
#include "imageio/picture_files.h"
#include "platform/dialogs.h"
#include "platform/event_loop.h"
#include "platform/language_messages.h"
#include "platform/language_table.h"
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

void TForm1::Timer1Timer() {
  // A tick that comes while a run is still unwinding (the timer armed again from inside it)
  // waits for that run to return, like one that finds a cancel request.
  static bool dispatching = false;
  EffectContext& ctx = ProgramContext();
  // A pending cancel request ("Draw!" raises one to stop a preview) or a preview under way: the
  // timer stays armed and the start is tried again at the next tick.
  if (dispatching || ctx.Form2.CancelRequested || ctx.Form4.PreviewEffect != 0) return;
  QScopedValueRollback<bool> inRun(dispatching, true);
  Timer1->SetInterval(0);
  SavedZoom = TrackBar3->Position();
  const int effect = ctx.Form4.EffectIndex;
  const bool cursorBefore = QApplication::overrideCursor() != nullptr;
  bool failed = false;
  QString failure;
  {
    RunShortcuts shortcuts(*this, Saveinprogress1);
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
}

void TForm1::RunChosenEffect(EffectContext& ctx, int effect) {
  // Both panes show their pictures at their own size while the effect draws (the zoom goes to
  // 100 in the wrapper), so that what the routine draws into the result shows as it is.
  Image1_.FitToPicture();
  Image2_.FitToPicture();
  if (effect < 0 || effect >= kEffectCount || !RunEffectWrapper(ctx, effect)) {
    ProcessMessages();
    Running = false;
  }
}

void TForm1::CloseFinishedRun() {
  Image2_.FollowPicture();
  TrackBar3->SetPosition(SavedZoom);
  PaintBox1->repaint();
  PaintBox2->repaint();
  Running = false;
  NewImageLoaded = false;
  SaveToHistory(2);
  EffectLabel = ParamsEffectName();
  Label4->setText(EffectLabel + QStringLiteral("   "));
}

void TForm1::CloseFailedRun(EffectContext& ctx) {
  // The run ends as a cancelled one: the flags of a run down, the normal display back, the
  // panes consistent with what the result holds. What the result holds is not a finished
  // result, so no history step is taken.
  ctx.Form2.CancelRequested = true;
  if (!ProgressBar1->isHidden() || !ActionMainMenuBar2->isHidden()) ProgressEnd();
  Running = false;
  QuietRun = false;
  ctx.Form4.PreviewEffect = 0;
  Image2_.Visible = true;
  Image1_.FitToPicture();
  Image2_.FitToPicture();
  ResultWidth = Image2_.Picture.Width();
  ResultHeight = Image2_.Picture.Height();
  TrackBar3->SetPosition(SavedZoom);
  CenterImages();
}

void TForm1::Canceloperation1Click() {
  EffectContext& ctx = ProgramContext();
  const bool batch = ctx.Form2.Visible();
  bool stop = true;
  {
    TopMostPause pause;
    if (!batch) {
      const QString title = Canceloperation1 ? Canceloperation1->text() : QString();
      stop = MessageBox({LangMsgStopProcess, title, MsgButtons::OkCancel, MsgIcon::Question, true}) ==
             MsgResult::Ok;
    }
  }
  if (stop) {
    ctx.Form2.CancelRequested = true;
    ReportProgress(ctx, 101, 100, 1, 1);
    if (!batch) ctx.Form4.Show();
    return;
  }
  ctx.Form2.CancelRequested = false;
  StopPercentEdit->setText(QStringLiteral("100"));
  int left = Panel2->width() * 100 / 100 - 10;
  if (left > Panel2->width() - 15) left = Panel2->width() - 15;
  StopCursor->move(left, -2);
  StopCursor->raise();
  StopPercentEdit->move(StopCursor->x() + 20, StopPercentEdit->y());
}

void TForm1::PercentTimerTimer() {
  // The marker at 100 never stops a run, even when the display reads 100 % before the end.
  if (Label3->text() == QLatin1String("100%")) return;
  if (ShownPercent() < StopPercent()) return;
  ProgramContext().Form2.CancelRequested = true;
  Canceloperation1Click();
}

void TForm1::Saveinprogress1Click() {
  TopMostPause pause;
  const QString position = QString::number(ProgressBar1->value());
  const QString proposal =
      AdjustProposedName(!ImageName.isEmpty() && ImageName != kUnnamedImage
                             ? QStringLiteral("Limnara ") + position + QLatin1Char(' ') + ImageName
                             : QStringLiteral("Limnara image ") + position + QStringLiteral(".jpg"));
  SavePictureDialog1.FileName = proposal;
  FileDialogRequest request;
  request.save = true;
  request.title = Saveinprogress1 ? Saveinprogress1->text() : QString();
  request.folder = SaveDir;
  request.fileName = proposal;
  request.filter = kSaveInProgressFilter;
  request.filterIndex = 1;
  const FileDialogAnswer answer = FileDialog(this, request);
  if (!answer.accepted || answer.fileName.isEmpty()) return;
  SavePictureDialog1.FileName = answer.fileName;
  SaveDir = QFileInfo(answer.fileName).absolutePath();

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
  Bitmap result = Image2_.Picture;
  result.SetPixelFormat(PixelFormat::pf24bit);
  std::vector<std::uint8_t> bytes;
  if (jpeg) {
    bytes = EncodeJpeg(result, kJpegQuality);
    SetJfifDensity(bytes, Dpi);
  } else if (answer.filterIndex == 2) {
    bytes = EncodePng(result, 3);
  } else {
    bytes = EncodeBmp(result);
  }
  WriteFileAtomically(QFile::encodeName(name).toStdString(), bytes);
}

}  // namespace limnara
